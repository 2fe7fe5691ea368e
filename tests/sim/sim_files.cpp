// Files held in memory by exact name, with scripted open and read errors.
#include <algorithm>
#include <cstring>

#include "platform/files.h"
#include "sim.h"
#include "sim_machine.h"

using sim::detail::M;

uint8_t FileOpenRead(const Str255& name, FileHandle* file) {
  file->id = -1;
  file->lfLineEnds = false;
  std::string key = sim::ToString(name);
  M().openLog.push_back(key);
  auto found = M().files.find(key);
  if (found == M().files.end()) {
    return 2;
  }
  if (found->second.openError != 0) {
    return found->second.openError;
  }
  int32_t id = M().nextFileId++;
  M().openFiles[id] = sim::detail::OpenFile{found->second.bytes, 0, found->second.readError};
  file->id = id;
  // As the Linux program does: a file without any CR (before character 26,
  // where reading stops) was written with LF ends.
  const std::string& bytes = found->second.bytes;
  file->lfLineEnds = bytes.substr(0, bytes.find('\x1a')).find('\r') == std::string::npos;
  return 0;
}

uint8_t FileRead(FileHandle* file, uint8_t* buffer, uint16_t max, uint16_t* got) {
  *got = 0;
  auto found = M().openFiles.find(file->id);
  if (found == M().openFiles.end()) {
    return 6;  // invalid handle
  }
  sim::detail::OpenFile& open = found->second;
  if (open.readError != 0) {
    uint8_t error = open.readError;
    open.readError = 0;
    return error;
  }
  size_t count = std::min<size_t>(max, open.bytes.size() - open.pos);
  // NOLINTNEXTLINE(bugprone-not-null-terminated-result): file bytes, not a C string.
  std::memcpy(buffer, open.bytes.data() + open.pos, count);
  open.pos += count;
  *got = static_cast<uint16_t>(count);
  return 0;
}

void FileClose(FileHandle* file) {
  M().openFiles.erase(file->id);
  file->id = -1;
}

namespace sim {

void SetFile(const std::string& name, const std::string& bytes) {
  M().files[name].bytes = bytes;
}

void SetOpenError(const std::string& name, uint8_t dosError) {
  M().files[name].openError = dosError;
}

void SetReadError(const std::string& name, uint8_t dosError) {
  M().files[name].readError = dosError;
}

const std::vector<std::string>& OpenLog() {
  return M().openLog;
}

int OpenFileCount() {
  return static_cast<int>(M().openFiles.size());
}

}  // namespace sim
