// Files on Linux: read-only, opened by their DOS-form names (dos_files).
#include <errno.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/host/dos_names.h"

namespace {

constexpr uint8_t kInvalidHandle = 6;
// Every failing read is reported as the DOS read error, whatever errno said.
constexpr uint8_t kReadError = 100;

}  // namespace

uint8_t FileOpenRead(const Str255& name, FileHandle* file) {
  int fd = -1;
  const uint8_t err = OpenDosFile(name.text, name.len, &fd, &file->lfLineEnds);
  file->id = fd;
  return err;
}

uint8_t FileRead(FileHandle* file, uint8_t* buffer, uint16_t max, uint16_t* got) {
  *got = 0;
  if (file->id < 0) {
    return kInvalidHandle;
  }
  for (;;) {
    const ssize_t n = read(file->id, buffer, max);
    if (n >= 0) {
      *got = static_cast<uint16_t>(n);
      return 0;
    }
    if (errno != EINTR) {
      return kReadError;
    }
  }
}

void FileClose(FileHandle* file) {
  if (file->id >= 0) {
    close(file->id);
  }
  file->id = -1;
}
