#include "platform/host/line_ends.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

// At most this many bytes per call go to a terminal end that stayed
// blocking, one byte per look: poll promises room for one byte only.
constexpr size_t kBlockingTerminalPieceMax = 256;

// True when fd has an event of `events` (or an error or hang-up, which the
// call then reports) now.
bool ReadyNow(int fd, short events) {
  pollfd p = {fd, events, 0};
  return poll(&p, 1, 0) > 0;
}

// A rate in bits per second as a terminal speed; B0 (the rate stays) for one
// a terminal cannot run.
speed_t SpeedOf(uint32_t bitsPerSecond) {
  struct Rate {
    uint32_t bits;
    speed_t speed;
  };
  static constexpr Rate kRates[] = {
      {300, B300},   {600, B600},     {1200, B1200},   {2400, B2400},   {4800, B4800},
      {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
  for (const Rate& rate : kRates) {
    if (rate.bits == bitsPerSecond) {
      return rate.speed;
    }
  }
  return B0;
}

void TakeIds(LineEnds* ends) {
  if (!ends->idsTaken) {
    ends->idsTaken = true;
    ends->inId = FileIdOf(ends->in);
    ends->outId = FileIdOf(ends->out);
  }
}

// A blocking end written as far as poll promises room, piece by piece.
ssize_t WriteBlocking(const LineEnds& ends, const uint8_t* bytes, size_t count) {
  const bool terminal = ends.outKind == LineKind::kTerminal;
  const size_t piece = terminal ? 1 : PIPE_BUF;
  const size_t most =
      terminal && count > kBlockingTerminalPieceMax ? kBlockingTerminalPieceMax : count;
  size_t done = 0;
  while (done < most && ReadyNow(ends.out, POLLOUT)) {
    const size_t want = most - done < piece ? most - done : piece;
    const ssize_t n = write(ends.out, bytes + done, want);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return done > 0 ? static_cast<ssize_t>(done) : n;
    }
    done += static_cast<size_t>(n);
  }
  if (done == 0) {
    errno = EAGAIN;
    return -1;
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

bool LineEndsServe(LineEnds* ends, int fd) {
  TakeIds(ends);
  const FileId id = FileIdOf(fd);
  return SameFile(id, ends->inId) || SameFile(id, ends->outId);
}

bool HandedDownLine(int fd) {
  return HandedDownLineFault(fd) == HandedDownFault::kNone;
}

bool LineEndsOpen(LineEnds* ends) {
  TakeIds(ends);
  ends->inKind = LineKindOf(ends->in, false);
  ends->outKind = LineKindOf(ends->out, true);
  if (ends->inKind == LineKind::kNone || ends->outKind == LineKind::kNone) {
    return false;
  }
  ends->ttyFd = isatty(ends->out) ? ends->out : (isatty(ends->in) ? ends->in : -1);
  ends->zeroReadIsEnd = true;
  if (KeepMode(&ends->mode, ends->ttyFd)) {
    const termios& own = ends->mode.mode;
    ends->zeroReadIsEnd = (own.c_lflag & ICANON) != 0 || own.c_cc[VMIN] > 0;
    int bits = 0;
    if (ioctl(ends->ttyFd, TIOCMGET, &bits) == 0) {
      ends->modem = (own.c_cflag & CLOCAL) == 0 ? ModemKind::kCarrierDetected : ModemKind::kLocal;
    }
  }
  // Sockets are used with per-call flags; pipes and terminals are switched to
  // non-blocking for the run (given back on release) so no write can hang.
  // Both ends are kept before either changes: they may be one description.
  const bool inSocket = ends->inKind == LineKind::kSocket;
  const bool outSocket = ends->outKind == LineKind::kSocket;
  if (!inSocket) {
    KeepFlags(&ends->inFlags, ends->in);
  }
  if (!outSocket) {
    KeepFlags(&ends->outFlags, ends->out);
  }
  ends->inBlocking = !inSocket && !MakeNonBlocking(ends->inFlags);
  ends->outBlocking = !outSocket && !MakeNonBlocking(ends->outFlags);
  return true;
}

void LineEndsSetRaw(LineEnds* ends, uint32_t bitsPerSecond) {
  if (!ends->mode.kept) {
    return;
  }
  const speed_t speed = SpeedOf(bitsPerSecond);
  termios t = ends->mode.mode;
  cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
  t.c_cflag |= CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (speed != B0) {
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
  }
  if (ChangeMode(&ends->mode, t)) {
    ends->zeroReadIsEnd = true;
  }
}

void LineEndsReadDcd(const LineEnds& ends, bool* dcd) {
  int bits = 0;
  if (ends.ttyFd >= 0 && ioctl(ends.ttyFd, TIOCMGET, &bits) == 0) {
    *dcd = (bits & TIOCM_CD) != 0;
  }
}

bool LineEndsDropDtr(const LineEnds& ends) {
  int bits = TIOCM_DTR;
  return ends.modem != ModemKind::kNone && ioctl(ends.ttyFd, TIOCMBIC, &bits) == 0;
}

int LineEndsQueued(const LineEnds& ends) {
  int queued = 0;
  if (ends.ttyFd < 0 || ioctl(ends.ttyFd, TIOCOUTQ, &queued) != 0) {
    return 0;  // unknown: nothing is waited for
  }
  return queued;
}

void LineEndsDiscard(const LineEnds& ends) {
  if (ends.ttyFd >= 0) {
    (void)tcflush(ends.ttyFd, TCOFLUSH);  // a terminal gone has nothing to discard
  }
}

void LineEndsGiveBack(LineEnds* ends) {
  GiveModeBack(&ends->mode);
  GiveFlagsBack(&ends->inFlags);
  GiveFlagsBack(&ends->outFlags);
}

void LineEndsClose(LineEnds* ends) {
  int nul = -1;
  const int fds[2] = {ends->in, ends->out};
  const bool sockets[2] = {ends->inKind == LineKind::kSocket, ends->outKind == LineKind::kSocket};
  for (int i = 0; i < 2; ++i) {
    const int fd = fds[i];
    if (sockets[i]) {
      // A socket already shut down (or reset) refuses harmlessly.
      (void)shutdown(fd, SHUT_RDWR);
      continue;
    }
    if (nul < 0) {
      nul = open("/dev/null", O_RDWR | O_CLOEXEC);
    }
    // Without /dev/null, or when dup2 is refused, the descriptor is closed
    // all the same: the board must see the hang-up, and a number left free
    // is the lesser harm.
    if (nul < 0 || dup2(nul, fd) < 0) {
      close(fd);
    }
  }
  if (nul >= 0 && nul != ends->in && nul != ends->out) {
    close(nul);
  }
}

ssize_t LineEndsWrite(const LineEnds& ends, const uint8_t* bytes, size_t count) {
  if (ends.outBlocking) {
    return WriteBlocking(ends, bytes, count);
  }
  ssize_t n;
  do {
    n = ends.outKind == LineKind::kSocket
            ? send(ends.out, bytes, count, MSG_DONTWAIT | MSG_NOSIGNAL)
            : write(ends.out, bytes, count);
  } while (n < 0 && errno == EINTR);
  return n;
}

ssize_t LineEndsRead(const LineEnds& ends, uint8_t* bytes, size_t size) {
  if (ends.inBlocking && !ReadyNow(ends.in, POLLIN)) {
    errno = EAGAIN;
    return -1;
  }
  ssize_t n;
  do {
    n = ends.inKind == LineKind::kSocket ? recv(ends.in, bytes, size, MSG_DONTWAIT)
                                         : read(ends.in, bytes, size);
  } while (n < 0 && errno == EINTR);
  return n;
}
