#include "platform/host/descriptors.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

FileId FileIdOf(int fd) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    return FileId{};
  }
  if (S_ISCHR(st.st_mode)) {
    // A terminal reached through /dev/tty names its real device; a
    // pseudo-terminal's master names its slave's, so it is marked apart.
    unsigned int dev = 0;
    if (isatty(fd) && ioctl(fd, TIOCGDEV, &dev) == 0) {
      unsigned int ptyNumber = 0;
      bool master = ioctl(fd, TIOCGPTN, &ptyNumber) == 0;
      return FileId{true, true, dev, master ? 1u : 0u};
    }
    return FileId{true, true, static_cast<uint64_t>(st.st_rdev), 0};
  }
  return FileId{true, false, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool SameFile(const FileId& a, const FileId& b) {
  return a.valid && b.valid && a.device == b.device && a.major == b.major && a.minor == b.minor;
}

bool SameFile(int a, int b) {
  return SameFile(FileIdOf(a), FileIdOf(b));
}

LineKind LineKindOf(int fd, bool forWrite) {
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    return LineKind::kNone;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) {
    return LineKind::kNone;
  }
  int mode = flags & O_ACCMODE;
  if (mode != O_RDWR && mode != (forWrite ? O_WRONLY : O_RDONLY)) {
    return LineKind::kNone;
  }
  if (S_ISSOCK(st.st_mode)) {
    return LineKind::kSocket;
  }
  if (S_ISFIFO(st.st_mode)) {
    return LineKind::kPipe;
  }
  return S_ISCHR(st.st_mode) && isatty(fd) ? LineKind::kTerminal : LineKind::kNone;
}
