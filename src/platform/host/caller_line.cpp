// The caller's line on Linux: the FOSSIL driver over standard input and output.
//
// Output from 01h collects in a buffer that goes out in one write when it
// fills or before any wait. Input is read in blocks into a receive buffer by
// the program's waits (CallerLinePump). A status call makes a system call
// only when something is due: an empty receive buffer that was last read
// kPeekMs or more ago (and, on a modem line, DCD last read that long ago). A
// busy polling loop therefore costs no system call per turn.
#include "platform/host/caller_line.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr uint16_t kSignature = 0x1954;
constexpr size_t kTxSize = 4096;
constexpr size_t kRxSize = 4096;
// A line that takes no output for the door's inactivity limit is a lost
// carrier: a caller who stops reading must not hold the node.
constexpr uint32_t kStallLimitMs = 5u * 60u * 1000u;
constexpr uint64_t kPeekMs = 10;
// Once the process was asked to end, output is waited for this long in all:
// a board that sends SIGTERM expects the door gone at once, not after the
// stall limit.
constexpr uint64_t kEndGraceMs = 1500;
constexpr int kWaitSliceMs = 250;
// A line that poll calls writable but that takes nothing (or a poll that
// fails) is looked at again only after a pause that starts at 1 ms and
// doubles up to this, as a quiet wait's does; the stall limit runs meanwhile.
constexpr uint64_t kRetryCeilingMs = 500;

// Which file a descriptor refers to: terminals by their device (also when
// reached through /dev/tty), everything else by inode.
struct FileId {
  bool valid;
  bool device;
  uint64_t major;
  uint64_t minor;
};

struct LineState {
  bool probed;   // inId/outId taken
  bool open;     // 04h found a line; not yet released
  bool lost;     // the peer hung up or the line failed: no carrier for good
  bool closed;   // DTR lowered: the door's side is closed or the modem told to hang up
  bool stalled;  // the last write attempt took nothing
  bool inSock;
  bool outSock;
  bool serial;        // a terminal with modem lines
  bool modemControl;  // DCD is the carrier
  bool dcd;
  bool termiosSaved;
  bool rawSet;
  bool zeroReadIsEof;
  bool flagsSaved;
  bool inBlocking;   // O_NONBLOCK could not be set: read only what poll shows
  bool outBlocking;  // likewise for writes
  int ttyFd;
  int inFlags;
  int outFlags;
  termios saved;
  FileId inId;
  FileId outId;
  uint64_t stallStartMs;
  uint64_t lastReadMs;
  uint64_t lastDcdMs;
  uint64_t retryMs;  // the pause before the output is looked at again; 0: none
  uint64_t retryAtMs;
  bool graceStarted;  // a wait saw the request to end
  uint64_t graceEndMs;
  uint32_t activity;
  size_t txLen;
  size_t rxHead;
  size_t rxLen;
  uint8_t tx[kTxSize];
  uint8_t rx[kRxSize];
};

constinit LineState line{};
constinit int lineIn = 0;
constinit int lineOut = 1;
constinit uint32_t stallLimitMs = kStallLimitMs;
constinit volatile sig_atomic_t hungUp = 0;
constinit volatile sig_atomic_t endRequested = 0;

uint64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

FileId IdOf(int fd) {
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

void Probe() {
  if (line.probed) {
    return;
  }
  line.probed = true;
  line.inId = IdOf(lineIn);
  line.outId = IdOf(lineOut);
}

// A socket, pipe, FIFO or terminal open in the needed direction. /dev/null
// and regular files are no line: nobody is at the other end.
bool UsableLine(int fd, bool forWrite, bool* socket) {
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    return false;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) {
    return false;
  }
  int mode = flags & O_ACCMODE;
  if (mode != O_RDWR && mode != (forWrite ? O_WRONLY : O_RDONLY)) {
    return false;
  }
  *socket = S_ISSOCK(st.st_mode);
  return *socket || S_ISFIFO(st.st_mode) || (S_ISCHR(st.st_mode) && isatty(fd));
}

void Lose() {
  line.lost = true;
  line.txLen = 0;
  line.stalled = false;
}

// True once the grace after a request to end has run out; it starts when a
// wait first sees the request.
bool GraceOver(uint64_t now) {
  if (!endRequested) {
    return false;
  }
  if (!line.graceStarted) {
    line.graceStarted = true;
    line.graceEndMs = now + kEndGraceMs;
  }
  return now >= line.graceEndMs;
}

bool Active() {
  if (hungUp) {
    Lose();
  }
  return line.open && !line.lost && !line.closed;
}

bool InputBuffered() {
  return line.rxHead < line.rxLen;
}

// True when fd has an event of `events` now; used before a call on a
// descriptor that could not be made non-blocking, which must never wait.
bool ReadyNow(int fd, short events) {
  pollfd p = {fd, events, 0};
  return poll(&p, 1, 0) > 0;
}

// The output took nothing although a wait called it writable, or the wait
// failed: the next look at it is put off, longer each time.
void PutOffRetry(uint64_t now) {
  line.retryMs = line.retryMs == 0 ? 1 : line.retryMs * 2;
  if (line.retryMs > kRetryCeilingMs) {
    line.retryMs = kRetryCeilingMs;
  }
  line.retryAtMs = now + line.retryMs;
}

// Sleeps until the output is due again, for waits whose poll failed.
void SleepUntilRetry(uint64_t now) {
  if (line.retryAtMs > now) {
    const uint64_t ms = line.retryAtMs - now;
    timespec pause = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
  }
}

// Sends what the line takes now, in one write.
void WriteSome(uint64_t now) {
  ssize_t n = 0;
  if (line.outBlocking && !ReadyNow(lineOut, POLLOUT)) {
    errno = EAGAIN;
    n = -1;
  } else {
    do {
      n = line.outSock ? send(lineOut, line.tx, line.txLen, MSG_DONTWAIT | MSG_NOSIGNAL)
                       : write(lineOut, line.tx, line.txLen);
    } while (n < 0 && errno == EINTR);
  }
  if (n > 0) {
    size_t sent = static_cast<size_t>(n);
    memmove(line.tx, line.tx + sent, line.txLen - sent);
    line.txLen -= sent;
    line.activity += static_cast<uint32_t>(sent);
    line.stalled = false;
    line.retryMs = 0;
    line.retryAtMs = 0;
    return;
  }
  if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) {
    if (!line.stalled) {
      line.stalled = true;
      line.stallStartMs = now;
    }
    return;
  }
  // EPIPE, ECONNRESET, EIO, ENOTCONN, ETIMEDOUT and every other failure:
  // a line that cannot be written is gone.
  Lose();
}

// Reads one block. When the receive buffer is full the block is dropped: a
// caller typing that far ahead loses the excess, and a flood can neither
// grow memory nor stop the door from reading (which could deadlock a peer
// that only reads once its own write is done).
void ReadBlock(uint64_t now) {
  line.lastReadMs = now;
  if (line.rxHead > 0) {
    memmove(line.rx, line.rx + line.rxHead, line.rxLen - line.rxHead);
    line.rxLen -= line.rxHead;
    line.rxHead = 0;
  }
  uint8_t overflow[kRxSize];
  size_t room = kRxSize - line.rxLen;
  uint8_t* dest = room > 0 ? line.rx + line.rxLen : overflow;
  size_t size = room > 0 ? room : sizeof overflow;
  if (line.inBlocking && !ReadyNow(lineIn, POLLIN)) {
    return;
  }
  ssize_t n;
  do {
    n = line.inSock ? recv(lineIn, dest, size, MSG_DONTWAIT) : read(lineIn, dest, size);
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    line.activity += static_cast<uint32_t>(n);
    if (room > 0) {
      line.rxLen += static_cast<size_t>(n);
    }
    return;
  }
  if (n == 0) {
    if (line.zeroReadIsEof) {
      Lose();
    }
    return;
  }
  if (errno != EAGAIN && errno != EWOULDBLOCK) {
    Lose();
  }
}

void CheckStall(uint64_t now) {
  if (line.txLen == 0) {
    return;
  }
  if ((line.stalled && now - line.stallStartMs >= stallLimitMs) || GraceOver(now)) {
    Lose();
  }
}

bool Carrier() {
  if (!Active()) {
    return false;
  }
  uint64_t now = NowMs();
  CheckStall(now);
  if (line.lost) {
    return false;
  }
  if (!line.modemControl) {
    return true;
  }
  if (now - line.lastDcdMs >= kPeekMs) {
    line.lastDcdMs = now;
    int bits = 0;
    if (ioctl(line.ttyFd, TIOCMGET, &bits) == 0) {
      line.dcd = (bits & TIOCM_CD) != 0;
    }
  }
  return line.dcd;
}

// What a status or receive call does when nothing was received: the line is
// read if it is due (always when force). Output is left for the next wait,
// so a step's bytes go out together.
void Service(bool force) {
  if (!Active() || InputBuffered()) {
    return;
  }
  uint64_t now = NowMs();
  CheckStall(now);
  if (!line.lost && (force || now - line.lastReadMs >= kPeekMs)) {
    ReadBlock(now);
  }
}

// Waits until at most `most` bytes are buffered, reading input meanwhile.
void WaitForOutput(size_t most) {
  while (Active() && line.txLen > most) {
    uint64_t now = NowMs();
    if (now >= line.retryAtMs) {
      WriteSome(now);
    }
    if (line.lost || line.txLen <= most) {
      return;
    }
    if (GraceOver(now)) {
      Lose();
      return;
    }
    uint64_t left = 0;
    if (line.stalled) {
      uint64_t waited = now - line.stallStartMs;
      if (waited >= stallLimitMs) {
        Lose();
        return;
      }
      left = stallLimitMs - waited;
      if (line.graceStarted && line.graceEndMs - now < left) {
        left = line.graceEndMs - now;
      }
      if (left > static_cast<uint64_t>(kWaitSliceMs)) {
        left = kWaitSliceMs;
      }
    }
    // While the output is put off it is not polled: it would answer at once.
    const bool putOff = now < line.retryAtMs;
    if (putOff && line.retryAtMs - now < left) {
      left = line.retryAtMs - now;
    }
    pollfd fds[2] = {{putOff ? -1 : lineOut, POLLOUT, 0}, {lineIn, POLLIN, 0}};
    const int ready = poll(fds, 2, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) {
      PutOffRetry(now);
      SleepUntilRetry(now);
      continue;
    }
    if (ready > 0 && fds[1].revents != 0) {
      ReadBlock(NowMs());
    }
    if (ready > 0 && fds[0].revents != 0) {
      const uint32_t before = line.activity;
      WriteSome(NowMs());
      if (line.activity == before) {
        PutOffRetry(NowMs());
      }
    }
  }
}

// Everything written, then a serial port's own queue emptied, both bounded by
// the stall limit, or by the grace once the process was asked to end.
void Drain() {
  WaitForOutput(0);
  if (!Active() || !line.serial) {
    return;
  }
  int queued = 0;
  int last = -1;
  uint64_t since = NowMs();
  while (ioctl(line.ttyFd, TIOCOUTQ, &queued) == 0 && queued > 0) {
    uint64_t now = NowMs();
    if (GraceOver(now)) {
      Lose();
      return;
    }
    if (queued != last) {
      last = queued;
      since = now;
    } else if (now - since >= stallLimitMs) {
      Lose();
      return;
    }
    poll(nullptr, 0, 10);
  }
}

// True when fd is non-blocking now. A descriptor whose flags cannot be read
// or changed stays as it is, and the line then reads and writes it only
// when poll shows it ready.
bool SetNonBlocking(int fd, int flags) {
  if (flags < 0) {
    return false;
  }
  return (flags & O_NONBLOCK) != 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool Present() {
  if (line.open) {
    return true;
  }
  Probe();
  if (line.closed || !UsableLine(lineIn, false, &line.inSock) ||
      !UsableLine(lineOut, true, &line.outSock)) {
    return false;
  }
  line.ttyFd = isatty(lineOut) ? lineOut : (isatty(lineIn) ? lineIn : -1);
  line.zeroReadIsEof = true;
  if (line.ttyFd >= 0 && tcgetattr(line.ttyFd, &line.saved) == 0) {
    line.termiosSaved = true;
    line.zeroReadIsEof = (line.saved.c_lflag & ICANON) != 0 || line.saved.c_cc[VMIN] > 0;
    int bits = 0;
    line.serial = ioctl(line.ttyFd, TIOCMGET, &bits) == 0;
    line.modemControl = line.serial && (line.saved.c_cflag & CLOCAL) == 0;
    line.dcd = (bits & TIOCM_CD) != 0;
  }
  // Sockets are used with per-call flags; pipes and terminals are switched to
  // non-blocking for the run (given back on release) so no write can hang.
  line.inFlags = fcntl(lineIn, F_GETFL);
  line.outFlags = fcntl(lineOut, F_GETFL);
  line.flagsSaved = true;
  line.inBlocking = !line.inSock && !SetNonBlocking(lineIn, line.inFlags);
  line.outBlocking = !line.outSock && !SetNonBlocking(lineOut, line.outFlags);
  line.open = true;
  return true;
}

void SetLine(speed_t speed) {
  if (!line.termiosSaved) {
    return;
  }
  termios t = line.saved;
  cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
  t.c_cflag |= CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (speed != B0) {
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
  }
  if (tcsetattr(line.ttyFd, TCSANOW, &t) == 0) {
    line.rawSet = true;
    line.zeroReadIsEof = true;
  }
}

speed_t SpeedOfCode(uint8_t al) {
  static constexpr speed_t kSpeeds[8] = {B19200, B38400, B300, B600, B1200, B2400, B4800, B9600};
  return kSpeeds[al >> 5];
}

// The extended set-up's rate codes that a Linux terminal can run; others
// leave the rate as it is.
speed_t SpeedOfExtendedCode(uint8_t cl) {
  switch (cl) {
    case 0x02:
      return B300;
    case 0x03:
      return B600;
    case 0x04:
      return B1200;
    case 0x05:
      return B2400;
    case 0x06:
      return B4800;
    case 0x07:
      return B9600;
    case 0x08:
      return B19200;
    case 0x81:
      return B38400;
    case 0x82:
      return B57600;
    case 0x84:
      return B115200;
    default:
      return B0;
  }
}

// Gives the terminal and the descriptors the settings they came with.
void RestoreSettings() {
  if (line.rawSet) {
    // The line's own settings let its keys make signals again while the door
    // is still its foreground process: from here to the end a caller's ^C,
    // ^\ or ^Z must not decide how the door ends.
    (void)signal(SIGINT, SIG_IGN);
    (void)signal(SIGQUIT, SIG_IGN);
    (void)signal(SIGTSTP, SIG_IGN);
    tcsetattr(line.ttyFd, TCSANOW, &line.saved);
    line.rawSet = false;
  }
  if (line.flagsSaved) {
    // Flags that could not be read are not written back.
    if (!line.inSock && line.inFlags >= 0) {
      fcntl(lineIn, F_SETFL, line.inFlags);
    }
    if (!line.outSock && line.outFlags >= 0) {
      fcntl(lineOut, F_SETFL, line.outFlags);
    }
    line.flagsSaved = false;
  }
}

// On a serial port DTR drops and the modem hangs up; every other line is
// closed on the door's side so the board sees the hang-up at once.
void LowerDtr() {
  if (!Active()) {
    return;
  }
  if (line.serial) {
    int bits = TIOCM_DTR;
    ioctl(line.ttyFd, TIOCMBIC, &bits);
    // Without modem control DCD cannot show the hang-up; the line is done.
    line.closed = !line.modemControl;
    return;
  }
  Drain();
  RestoreSettings();
  line.closed = true;
  line.txLen = 0;
  int nul = -1;
  const int fds[2] = {lineIn, lineOut};
  const bool sockets[2] = {line.inSock, line.outSock};
  for (int i = 0; i < 2; ++i) {
    int fd = fds[i];
    if (sockets[i]) {
      shutdown(fd, SHUT_RDWR);
      continue;
    }
    // /dev/null takes the descriptor so nothing else reuses it.
    if (nul < 0) {
      nul = open("/dev/null", O_RDWR | O_CLOEXEC);
    }
    if (nul >= 0) {
      dup2(nul, fd);
    } else {
      close(fd);
    }
  }
  if (nul >= 0 && nul != lineIn && nul != lineOut) {
    close(nul);
  }
}

void Purge() {
  line.txLen = 0;
  line.stalled = false;
  if (line.open && line.ttyFd >= 0 && !line.closed) {
    tcflush(line.ttyFd, TCOFLUSH);
  }
}

// Release: what is buffered goes out while the carrier is there (bounded by
// the stall limit) and is dropped otherwise.
void Release() {
  if (!line.open) {
    return;
  }
  if (Carrier()) {
    Drain();
  }
  line.txLen = 0;
  RestoreSettings();
  line.open = false;
}

uint16_t StatusWord() {
  uint8_t ah = 0;
  if (InputBuffered()) {
    ah |= 0x01;
  }
  if (line.txLen < kTxSize) {
    ah |= 0x20;
  }
  if (line.txLen == 0) {
    ah |= 0x40;
  }
  uint8_t al = 0x08;
  if (Carrier()) {
    al |= 0x80;
  }
  return MakeWord(ah, al);
}

void Transmit(uint8_t ch) {
  if (!Active()) {
    return;
  }
  if (line.txLen == kTxSize) {
    WaitForOutput(kTxSize - 1);
    if (!Active()) {
      return;
    }
  }
  line.tx[line.txLen++] = ch;
  if (line.txLen == kTxSize) {
    WriteSome(NowMs());
  }
}

void Receive(Registers* regs) {
  Service(true);
  if (!InputBuffered()) {
    regs->ax = 0x8000;
    return;
  }
  regs->ax = line.rx[line.rxHead++];
}

}  // namespace

void CallerLineFossil(Registers* regs) {
  uint8_t al = LowByte(regs->ax);
  switch (HighByte(regs->ax)) {
    case 0x00:  // set rate and line: 8N1, raw, rate code in AL bits 7-5
      if (Present()) {
        SetLine(SpeedOfCode(al));
      }
      regs->ax = StatusWord();
      return;
    case 0x01:  // transmit, waiting for room
      Transmit(al);
      regs->ax = StatusWord();
      return;
    case 0x02:  // receive; AH bit 7 when nothing came
      Receive(regs);
      return;
    case 0x03:  // status
      Service(false);
      regs->ax = StatusWord();
      return;
    case 0x04:  // initialise
      regs->ax = Present() ? kSignature : 0;
      return;
    case 0x05:  // deinitialise
      Release();
      return;
    case 0x06:  // DTR: only lowering means anything to the door
      if (al == 0) {
        LowerDtr();
      }
      return;
    case 0x08:  // flush: wait until everything is out
      Drain();
      return;
    case 0x09:  // purge output
      Purge();
      return;
    case 0x1E:  // extended line set-up: rate code in CL, always 8N1 here
      if (Present()) {
        SetLine(SpeedOfExtendedCode(LowByte(regs->cx)));
      }
      regs->ax = StatusWord();
      return;
    default:
      return;
  }
}

int CallerLineInputFd() {
  return Active() ? lineIn : -1;
}
int CallerLineOutputFd() {
  return Active() ? lineOut : -1;
}
bool CallerLineWantsWrite() {
  return Active() && line.txLen > 0 && NowMs() >= line.retryAtMs;
}

int CallerLineRetryInMs() {
  if (!Active() || line.txLen == 0 || line.retryAtMs == 0) {
    return -1;
  }
  const uint64_t now = NowMs();
  return now >= line.retryAtMs ? 0 : static_cast<int>(line.retryAtMs - now);
}

void CallerLinePump(bool readable, bool writable) {
  if (!Active()) {
    return;
  }
  uint64_t now = NowMs();
  if (readable) {
    ReadBlock(now);
  }
  if (writable && line.txLen > 0 && !line.lost) {
    const uint32_t before = line.activity;
    WriteSome(now);
    if (line.activity == before && !line.lost) {
      PutOffRetry(now);
    }
  }
  CheckStall(now);
}

void CallerLineInputQuiet() {
  if (Active()) {
    line.lastReadMs = NowMs();
  }
}

void CallerLineFlush() {
  if (!Active() || line.txLen == 0) {
    return;
  }
  uint64_t now = NowMs();
  if (now < line.retryAtMs) {
    return;
  }
  WriteSome(now);
  CheckStall(now);
}

bool CallerLineInputWaiting() {
  return line.open && (!Active() || InputBuffered());
}

uint32_t CallerLineActivity() {
  return line.activity;
}

void CallerLineHangUp() {
  hungUp = 1;
}

void CallerLineEndRequested() {
  endRequested = 1;
}

void CallerLineRelease() {
  Release();
}

bool CallerLineIsFd(int fd) {
  Probe();
  FileId id = IdOf(fd);
  return SameFile(id, line.inId) || SameFile(id, line.outId);
}

void CallerLineTestReset(int inFd, int outFd, uint32_t limitMs) {
  line = LineState{};
  lineIn = inFd;
  lineOut = outFd;
  stallLimitMs = limitMs;
  hungUp = 0;
  endRequested = 0;
}
