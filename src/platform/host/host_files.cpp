// Files on Linux: read-only, opened by their DOS-form names (dos_files).
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/host/board_log.h"
#include "platform/host/descriptors.h"
#include "platform/host/dos_names.h"

namespace {

constexpr uint8_t kInvalidHandle = 6;
// Every failing read is reported as the DOS read error, whatever errno said.
constexpr uint8_t kReadError = 100;

}  // namespace

namespace {

// Files already named in the board's log for their mixed line ends: the
// configuration is read twice, the user list opened twice.
constexpr int kNotedMax = 4;
constinit FileId noted[kNotedMax] = {};
constinit int notedCount = 0;

// A text file with CR LF lines and LF-only lines reads as fewer, longer
// lines; the kit's own message (if any) then names a wrong value, so the
// board's log says why.
void NoteMixedLineEnds(const Str255& name, int fd) {
  const FileId id = FileIdOf(fd);
  for (int i = 0; i < notedCount; ++i) {
    if (SameFile(noted[i], id)) {
      return;
    }
  }
  if (notedCount < kNotedMax) {
    noted[notedCount++] = id;
  }
  // The file's Linux path where the system tells it, else the name as given.
  char shown[1024];
  char link[64];
  (void)snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t got = readlink(link, shown, sizeof shown - 1);
  if (got > 0) {
    shown[got] = '\0';
  } else {
    memcpy(shown, name.text, name.len);
    shown[name.len] = '\0';
  }
  char text[400];
  (void)snprintf(
      text, sizeof text,
      "%.240s mixes line ends: some lines end in CR LF, others in LF alone, and only a CR ends "
      "a line there; save it with CR LF throughout",
      shown);
  BoardLogNote(text);
}

}  // namespace

uint8_t FileOpenRead(const Str255& name, FileHandle* file) {
  int fd = -1;
  bool mixed = false;
  const uint8_t err = OpenDosFile(name.text, name.len, &fd, &file->lfLineEnds, &mixed);
  file->id = fd;
  if (err == 0 && mixed) {
    NoteMixedLineEnds(name, fd);
  }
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
