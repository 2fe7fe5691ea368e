// Files on Windows: read-only, opened by their DOS-form names, which Windows
// takes as they are (any case, backslashes). A file is read by the kit's line
// rule exactly, as on DOS: boards on Windows write CR LF.
#include <windows.h>

#include "platform/files.h"

namespace {

constexpr uint8_t kFileNotFound = 2;
constexpr uint8_t kPathNotFound = 3;
constexpr uint8_t kTooManyFiles = 4;
constexpr uint8_t kAccessDenied = 5;
constexpr uint8_t kInvalidHandle = 6;
constexpr uint8_t kReadError = 100;
constexpr uint16_t kPathMax = 260;

uint8_t DosErrorOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kTooManyFiles;
    default:
      return kAccessDenied;
  }
}

}  // namespace

uint8_t FileOpenRead(const Str255& name, FileHandle* file) {
  file->id = -1;
  file->lfLineEnds = false;
  // A name with a NUL byte, or none, names no file; a device name (CON,
  // COM1, ...) opens no device: only a file on a disk is read.
  char path[kPathMax];
  if (name.len == 0 || name.len >= kPathMax) {
    return kFileNotFound;
  }
  for (int i = 0; i < name.len; ++i) {
    if (name.text[i] == 0) {
      return kFileNotFound;
    }
    path[i] = static_cast<char>(name.text[i]);
  }
  path[name.len] = '\0';
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return DosErrorOf(GetLastError());
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return kAccessDenied;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(h, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(h);
    return kAccessDenied;
  }
  file->id = static_cast<int32_t>(reinterpret_cast<intptr_t>(h));
  return 0;
}

uint8_t FileRead(FileHandle* file, uint8_t* buffer, uint16_t max, uint16_t* got) {
  *got = 0;
  if (file->id == -1) {
    return kInvalidHandle;
  }
  DWORD n = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(static_cast<intptr_t>(file->id)), buffer, max, &n,
                nullptr)) {
    return kReadError;
  }
  *got = static_cast<uint16_t>(n);
  return 0;
}

void FileClose(FileHandle* file) {
  if (file->id != -1) {
    CloseHandle(reinterpret_cast<HANDLE>(static_cast<intptr_t>(file->id)));
  }
  file->id = -1;
}
