#include "platform/host/descriptors.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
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

namespace {

// A socket with a peer that has not hung up: a listening or an unconnected
// datagram socket has no peer, and one whose peer closed or reset would end
// the call at its first byte.
bool ConnectedSocket(int fd) {
  sockaddr_storage peer{};
  socklen_t len = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) {
    return false;
  }
  pollfd p = {fd, POLLRDHUP, 0};
  return poll(&p, 1, 0) == 0;
}

}  // namespace

HandedDownFault HandedDownLineFault(int fd) {
  const int fdFlags = fd < 0 ? -1 : fcntl(fd, F_GETFD);
  const int flags = fd < 0 ? -1 : fcntl(fd, F_GETFL);
  struct stat st {};
  if (fdFlags < 0 || flags < 0 || fstat(fd, &st) != 0) {
    return HandedDownFault::kNotOpen;
  }
  // The door opens all of its own descriptors close-on-exec, so an inherited
  // one is the board's.
  if ((fdFlags & FD_CLOEXEC) != 0) {
    return HandedDownFault::kCloseOnExec;
  }
  if ((flags & O_ACCMODE) != O_RDWR) {
    return HandedDownFault::kNotBothWays;
  }
  const bool line = S_ISSOCK(st.st_mode) ? ConnectedSocket(fd) : S_ISCHR(st.st_mode) && isatty(fd);
  return line ? HandedDownFault::kNone : HandedDownFault::kNotConnectedLine;
}
