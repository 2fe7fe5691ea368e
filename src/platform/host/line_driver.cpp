// The driver of a caller's line (line_driver.h): finding the line, its
// terminal settings, the carrier, the buffers and the waits on them, lowering
// DTR and the release. Longer than most files here: it is one class, and
// every part of it reads and moves the one state of the line.
#include "platform/host/line_driver.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/host/monotonic_clock.h"
#include "platform/host/signal_waits.h"

namespace {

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

// True when fd has an event of `events` now; used before a call on a
// descriptor that could not be made non-blocking, which must never wait.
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

}  // namespace

bool LineDriver::Active() {
  if (hungUp_ && state_ == LineState::kOpen) {
    Lose();
  }
  return state_ == LineState::kOpen;
}

void LineDriver::Lose() {
  if (state_ == LineState::kOpen) {
    state_ = LineState::kLost;
  }
  txLen_ = 0;
  stalled_ = false;
}

void LineDriver::TakeIds() {
  if (idsTaken_) {
    return;
  }
  idsTaken_ = true;
  inId_ = FileIdOf(in_);
  outId_ = FileIdOf(out_);
}

bool LineDriver::ServesFile(int fd) {
  TakeIds();
  const FileId id = FileIdOf(fd);
  return SameFile(id, inId_) || SameFile(id, outId_);
}

bool LineDriver::UseHandedDown(int fd) {
  // The door's own descriptors are all close-on-exec, so an inherited one is
  // the board's; a regular file, a directory or /dev/null is never taken.
  const int fdFlags = fcntl(fd, F_GETFD);
  const int flags = fcntl(fd, F_GETFL);
  if (state_ != LineState::kUnopened || fdFlags < 0 || (fdFlags & FD_CLOEXEC) != 0 || flags < 0 ||
      (flags & O_ACCMODE) != O_RDWR || LineKindOf(fd, false) == LineKind::kNone) {
    return false;
  }
  in_ = fd;
  out_ = fd;
  idsTaken_ = false;
  handedDown_ = true;
  telnetOffer_ = false;
  return true;
}

void LineDriver::UseTelnet(bool offer) {
  telnet_ = true;
  telnetOffer_ = offer && !handedDown_;
}

bool LineDriver::Open() {
  if (state_ != LineState::kUnopened) {
    return state_ != LineState::kReleased;
  }
  TakeIds();
  inKind_ = LineKindOf(in_, false);
  outKind_ = LineKindOf(out_, true);
  if (inKind_ == LineKind::kNone || outKind_ == LineKind::kNone) {
    return false;
  }
  ttyFd_ = isatty(out_) ? out_ : (isatty(in_) ? in_ : -1);
  zeroReadIsEnd_ = true;
  if (KeepMode(&mode_, ttyFd_)) {
    const termios& own = mode_.mode;
    zeroReadIsEnd_ = (own.c_lflag & ICANON) != 0 || own.c_cc[VMIN] > 0;
    int bits = 0;
    if (ioctl(ttyFd_, TIOCMGET, &bits) == 0) {
      modem_ = (own.c_cflag & CLOCAL) == 0 ? ModemKind::kCarrierDetected : ModemKind::kLocal;
    }
    dcd_ = (bits & TIOCM_CD) != 0;
  }
  // Sockets are used with per-call flags; pipes and terminals are switched to
  // non-blocking for the run (given back on release) so no write can hang.
  const bool inSocket = inKind_ == LineKind::kSocket;
  const bool outSocket = outKind_ == LineKind::kSocket;
  if (!inSocket) {
    KeepFlags(&inFlags_, in_);
  }
  if (!outSocket) {
    KeepFlags(&outFlags_, out_);
  }
  inBlocking_ = !inSocket && !MakeNonBlocking(inFlags_);
  outBlocking_ = !outSocket && !MakeNonBlocking(outFlags_);
  state_ = LineState::kOpen;
  if (telnet_ && telnetOffer_) {
    txLen_ = TelnetOffer(&telnetCodec_, tx_);
  }
  return true;
}

void LineDriver::SetRaw(uint32_t bitsPerSecond) {
  if (!mode_.kept) {
    return;
  }
  const speed_t speed = SpeedOf(bitsPerSecond);
  termios t = mode_.mode;
  cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
  t.c_cflag |= CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (speed != B0) {
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
  }
  if (ChangeMode(&mode_, t)) {
    zeroReadIsEnd_ = true;
  }
}

bool LineDriver::Carrier() {
  if (!Active()) {
    return false;
  }
  // A status call comes with every byte sent: the clock is read only when a
  // limit runs on the output or DCD may be due a look.
  if (OutputOnTheClock()) {
    CheckStall(MonotonicMs());
    if (state_ != LineState::kOpen) {
      return false;
    }
  }
  if (modem_ != ModemKind::kCarrierDetected) {
    return true;
  }
  const uint64_t now = MonotonicMs();
  if (now - lastDcdMs_ >= kPeekMs) {
    lastDcdMs_ = now;
    int bits = 0;
    if (ioctl(ttyFd_, TIOCMGET, &bits) == 0) {
      dcd_ = (bits & TIOCM_CD) != 0;
    }
  }
  return dcd_;
}

void LineDriver::GiveBack() {
  GiveModeBack(&mode_);
  GiveFlagsBack(&inFlags_);
  GiveFlagsBack(&outFlags_);
}

// Both ends closed on the door's side; /dev/null takes each descriptor so
// nothing else reuses it.
void LineDriver::CloseDescriptors() {
  int nul = -1;
  const int fds[2] = {in_, out_};
  const bool sockets[2] = {inKind_ == LineKind::kSocket, outKind_ == LineKind::kSocket};
  for (int i = 0; i < 2; ++i) {
    int fd = fds[i];
    if (sockets[i]) {
      shutdown(fd, SHUT_RDWR);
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
  if (nul >= 0 && nul != in_ && nul != out_) {
    close(nul);
  }
}

void LineDriver::LowerDtr() {
  if (!Active()) {
    return;
  }
  int bits = TIOCM_DTR;
  if (modem_ != ModemKind::kNone && ioctl(ttyFd_, TIOCMBIC, &bits) == 0) {
    // Without modem control DCD cannot show the hang-up; the line is done.
    if (modem_ == ModemKind::kLocal) {
      state_ = LineState::kClosed;
    }
    return;
  }
  // No modem lines, or DTR refused to drop: the door's side is closed.
  // The sysop's hang-up is never held by a caller who does not read: what
  // the line takes now goes, the rest is dropped.
  if (txLen_ > 0 && MonotonicMs() >= retryAtMs_) {
    WriteSome(MonotonicMs());
  }
  GiveBack();
  state_ = LineState::kClosed;
  txLen_ = 0;
  CloseDescriptors();
}

void LineDriver::Purge() {
  txLen_ = 0;
  stalled_ = false;
  if (ttyFd_ >= 0 && (state_ == LineState::kOpen || state_ == LineState::kLost)) {
    tcflush(ttyFd_, TCOFLUSH);
  }
}

void LineDriver::Release() {
  if (state_ == LineState::kUnopened || state_ == LineState::kReleased) {
    return;
  }
  if (Carrier()) {
    Drain();
  }
  txLen_ = 0;
  GiveBack();
  state_ = LineState::kReleased;
}

// True once the grace after a request to end has run out; it starts when a
// wait first sees the request.
bool LineDriver::GraceOver(uint64_t now) {
  if (!endRequested_) {
    return false;
  }
  if (graceEndMs_ == 0) {
    graceEndMs_ = now + kEndGraceMs;
  }
  return now >= graceEndMs_;
}

// The output took nothing although a wait called it writable, or the wait
// failed: the next look at it is put off, longer each time.
void LineDriver::PutOffRetry(uint64_t now) {
  retryMs_ = retryMs_ == 0 ? 1 : retryMs_ * 2;
  if (retryMs_ > kRetryCeilingMs) {
    retryMs_ = kRetryCeilingMs;
  }
  retryAtMs_ = now + retryMs_;
}

// Sleeps until the output is due again, for waits whose poll failed.
void LineDriver::SleepUntilRetry(uint64_t now) {
  if (retryAtMs_ > now) {
    WaitPoll(nullptr, 0, static_cast<int>(retryAtMs_ - now));
  }
}

// Sends what the line takes now, in one write.
void LineDriver::WriteSome(uint64_t now) {
  ssize_t n = 0;
  if (outBlocking_ && !ReadyNow(out_, POLLOUT)) {
    errno = EAGAIN;
    n = -1;
  } else {
    do {
      n = outKind_ == LineKind::kSocket ? send(out_, tx_, txLen_, MSG_DONTWAIT | MSG_NOSIGNAL)
                                        : write(out_, tx_, txLen_);
    } while (n < 0 && errno == EINTR);
  }
  if (n > 0) {
    size_t sent = static_cast<size_t>(n);
    memmove(tx_, tx_ + sent, txLen_ - sent);
    txLen_ -= sent;
    activity_ += static_cast<uint32_t>(sent);
    stalled_ = false;
    retryMs_ = 0;
    retryAtMs_ = 0;
    return;
  }
  if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) {
    if (!stalled_) {
      stalled_ = true;
      stallStartMs_ = now;
    }
    return;
  }
  // EPIPE, ECONNRESET, EIO, ENOTCONN, ETIMEDOUT and every other failure:
  // a line that cannot be written is gone.
  Lose();
}

// The caller's bytes of a telnet read, decoded in place (they are never more
// than the bytes read); the answers to the client's requests join the
// output. Whole answers only, as far as the output buffer has room: a client
// that floods requests and reads nothing loses answers, not the door's memory.
size_t LineDriver::DecodeTelnet(uint8_t* block, size_t count) {
  uint8_t replies[TelnetReplyRoom(kRxSize)];
  size_t replyCount = 0;
  const size_t keys = TelnetDecode(&telnetCodec_, block, count, block, replies, &replyCount);
  const size_t room = (kTxSize - txLen_) / 3 * 3;
  const size_t taken = replyCount < room ? replyCount : room;
  memcpy(tx_ + txLen_, replies, taken);
  txLen_ += taken;
  return keys;
}

// Reads one block. When the receive buffer is full the block is dropped: a
// caller typing that far ahead loses the excess, and a flood can neither
// grow memory nor stop the door from reading (which could deadlock a peer
// that only reads once its own write is done).
void LineDriver::ReadBlock(uint64_t now) {
  lastReadMs_ = now;
  if (rxHead_ > 0) {
    memmove(rx_, rx_ + rxHead_, rxLen_ - rxHead_);
    rxLen_ -= rxHead_;
    rxHead_ = 0;
  }
  uint8_t overflow[kRxSize];
  size_t room = kRxSize - rxLen_;
  uint8_t* dest = room > 0 ? rx_ + rxLen_ : overflow;
  size_t size = room > 0 ? room : sizeof overflow;
  if (inBlocking_ && !ReadyNow(in_, POLLIN)) {
    return;
  }
  ssize_t n;
  do {
    n = inKind_ == LineKind::kSocket ? recv(in_, dest, size, MSG_DONTWAIT) : read(in_, dest, size);
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    activity_ += static_cast<uint32_t>(n);
    size_t got = static_cast<size_t>(n);
    if (telnet_) {
      got = DecodeTelnet(dest, got);
    }
    if (room > 0) {
      rxLen_ += got;
    }
    return;
  }
  if (n == 0) {
    if (zeroReadIsEnd_) {
      Lose();
    }
    return;
  }
  if (errno != EAGAIN && errno != EWOULDBLOCK) {
    Lose();
  }
}

uint64_t LineDriver::StallLimitMs() const {
  return ending_ && kEndGraceMs < stallLimitMs_ ? kEndGraceMs : stallLimitMs_;
}

bool LineDriver::OutputOnTheClock() const {
  return txLen_ > 0 && (stalled_ || endRequested_);
}

void LineDriver::CheckStall(uint64_t now) {
  if (!OutputOnTheClock()) {
    return;
  }
  if ((stalled_ && now - stallStartMs_ >= StallLimitMs()) || GraceOver(now)) {
    Lose();
  }
}

// What a status or receive call does when nothing was received: the line is
// read if it is due (always when force). Output is left for the next wait,
// so a step's bytes go out together.
void LineDriver::ServiceDue(bool force) {
  if (!Active() || InputWaiting()) {
    return;
  }
  uint64_t now = MonotonicMs();
  CheckStall(now);
  if (state_ == LineState::kOpen && (force || now - lastReadMs_ >= kPeekMs)) {
    ReadBlock(now);
  }
}

void LineDriver::Service() {
  ServiceDue(false);
}

// One wait for the line: in the program's wait when it gave one, else on
// the line's own descriptors (a driver standing alone).
void LineDriver::WaitTurn(int timeoutMs) {
  if (programWait_ != nullptr) {
    programWait_(timeoutMs);
  } else {
    WaitAlone(timeoutMs);
  }
}

void LineDriver::WaitAlone(int timeoutMs) {
  const int due = DueInMs();
  if (due >= 0 && due < timeoutMs) {
    timeoutMs = due;
  }
  pollfd fds[2] = {{InputFd(), POLLIN, 0}, {WantsWrite() ? OutputFd() : -1, POLLOUT, 0}};
  const int ready = WaitPoll(fds, 2, timeoutMs);
  if (ready < 0 && errno != EINTR) {
    // A poll that keeps failing backs off as a refused write does.
    const uint64_t now = MonotonicMs();
    PutOffRetry(now);
    SleepUntilRetry(now);
    Pump(false, false);
    return;
  }
  Pump(ready > 0 && fds[0].revents != 0, ready > 0 && fds[1].revents != 0);
}

void LineDriver::AwaitRoom() {
  if (Active() && !OutputRoom()) {
    WaitTurn(kWaitSliceMs);
  }
}

void LineDriver::Drain() {
  while (Active() && txLen_ > 0) {
    WaitTurn(kWaitSliceMs);
  }
  if (!Active() || modem_ == ModemKind::kNone) {
    return;
  }
  int queued = 0;
  int last = -1;
  uint64_t since = MonotonicMs();
  while (ioctl(ttyFd_, TIOCOUTQ, &queued) == 0 && queued > 0) {
    uint64_t now = MonotonicMs();
    if (GraceOver(now)) {
      Lose();
      return;
    }
    if (queued != last) {
      last = queued;
      since = now;
    } else if (now - since >= StallLimitMs()) {
      Lose();
      return;
    }
    WaitTurn(10);
  }
}

bool LineDriver::Transmit(uint8_t ch) {
  if (!Active()) {
    return true;
  }
  // On telnet a 0FFh goes doubled, both halves in one buffer.
  const size_t need = telnet_ && ch == 0xFF ? 2 : 1;
  if (kTxSize - txLen_ < need) {
    const uint64_t now = MonotonicMs();
    CheckStall(now);
    if (state_ == LineState::kOpen && now >= retryAtMs_) {
      WriteSome(now);
    }
    if (state_ != LineState::kOpen) {
      return true;
    }
    if (kTxSize - txLen_ < need) {
      return false;
    }
  }
  for (size_t i = 0; i < need; ++i) {
    tx_[txLen_++] = ch;
  }
  if (!OutputRoom()) {
    WriteSome(MonotonicMs());
  }
  return true;
}

bool LineDriver::Receive(uint8_t* ch) {
  ServiceDue(true);
  if (!InputWaiting()) {
    return false;
  }
  *ch = rx_[rxHead_++];
  return true;
}

int LineDriver::InputFd() {
  return Active() ? in_ : -1;
}

int LineDriver::OutputFd() {
  return Active() ? out_ : -1;
}

bool LineDriver::WantsWrite() {
  return Active() && txLen_ > 0 && MonotonicMs() >= retryAtMs_;
}

int LineDriver::DueInMs() {
  if (!Active() || txLen_ == 0) {
    return -1;
  }
  const uint64_t now = MonotonicMs();
  // A retry already due is the wait's POLLOUT to answer, not a timeout.
  uint64_t due = retryAtMs_ > now ? retryAtMs_ : UINT64_MAX;
  if (stalled_ && stallStartMs_ + StallLimitMs() < due) {
    due = stallStartMs_ + StallLimitMs();
  }
  if (graceEndMs_ != 0 && graceEndMs_ < due) {
    due = graceEndMs_;
  }
  if (due == UINT64_MAX) {
    return -1;
  }
  const uint64_t left = due > now ? due - now : 0;
  return left > INT32_MAX ? INT32_MAX : static_cast<int>(left);
}

void LineDriver::Pump(bool readable, bool writable) {
  // A wait that only timed out costs no clock reading unless a limit runs.
  if (!Active() || (!readable && !writable && !OutputOnTheClock())) {
    return;
  }
  uint64_t now = MonotonicMs();
  if (readable) {
    ReadBlock(now);
  }
  if (writable && txLen_ > 0 && state_ == LineState::kOpen) {
    const uint32_t before = activity_;
    WriteSome(now);
    if (activity_ == before && state_ == LineState::kOpen) {
      PutOffRetry(now);
    }
  }
  CheckStall(now);
}

void LineDriver::InputQuiet() {
  if (Active()) {
    lastReadMs_ = MonotonicMs();
  }
}

bool LineDriver::InputWaitingOrGone() {
  const bool opened = state_ != LineState::kUnopened && state_ != LineState::kReleased;
  return opened && (!Active() || InputWaiting());
}

void LineDriver::Flush() {
  if (!Active() || txLen_ == 0) {
    return;
  }
  uint64_t now = MonotonicMs();
  if (now < retryAtMs_) {
    return;
  }
  WriteSome(now);
  CheckStall(now);
}
