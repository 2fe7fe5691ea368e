// The line driver's moves over its one state (line_driver.h); what the
// descriptors are and do lives in line_ends, the output's timing rules in
// line_timing.
#include "platform/host/line_driver.h"

#include <errno.h>
#include <poll.h>
#include <string.h>

#include "platform/host/monotonic_clock.h"
#include "platform/host/signal_waits.h"

namespace {

constexpr uint64_t kPeekMs = 10;
constexpr int kWaitSliceMs = 250;
// The pause between looks at a serial port's own queue while it drains.
constexpr int kQueueLookMs = 10;

}  // namespace

bool LineDriver::Active() {
  if (hungUp_ && state_ == LineState::kOpen) {
    Lose();
  }
  return state_ == LineState::kOpen;
}

// The line is gone for good: what waits is dropped.
void LineDriver::Lose() {
  if (state_ == LineState::kOpen) {
    state_ = LineState::kLost;
  }
  txLen_ = 0;
  TimingPurged(&timing_);
}

bool LineDriver::Gone() const {
  return state_ == LineState::kUnopened || state_ == LineState::kReleased;
}

bool LineDriver::UseHandedDown(int fd) {
  if (state_ != LineState::kUnopened || !HandedDownLine(fd)) {
    return false;
  }
  ends_ = LineEndsOf(fd, fd);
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
  if (!LineEndsOpen(&ends_)) {
    return false;
  }
  LineEndsReadDcd(ends_, &dcd_);
  state_ = LineState::kOpen;
  if (telnet_ && telnetOffer_) {
    // One value per statement: cppcheck reads the array before the call fills it.
    uint8_t offer[kTelnetOfferSize];
    const size_t count = TelnetOffer(&telnetCodec_, offer);
    Queue(offer, count);
  }
  return true;
}

void LineDriver::SetRaw(uint32_t bitsPerSecond) {
  LineEndsSetRaw(&ends_, bitsPerSecond);
}

// Appends bytes that are known to fit.
void LineDriver::Queue(const uint8_t* bytes, size_t count) {
  if (count == 0) {
    return;
  }
  memcpy(tx_ + txLen_, bytes, count);
  txLen_ += count;
  TimingQueued(&timing_);
}

void LineDriver::CheckLimits(uint64_t now) {
  if (endRequested_) {
    TimingEndRequested(&timing_, now);
  }
  if (state_ == LineState::kOpen && TimingCheck(&timing_, now)) {
    Lose();
  }
}

bool LineDriver::Carrier() {
  if (!Active()) {
    return false;
  }
  // A status call comes with every byte sent: the clock is read only when a
  // limit runs on the output or DCD may be due a look.
  if (endRequested_ || TimingOnTheClock(timing_)) {
    CheckLimits(MonotonicMs());
    if (state_ != LineState::kOpen) {
      return false;
    }
  }
  if (ends_.modem != ModemKind::kCarrierDetected) {
    return true;
  }
  const uint64_t now = MonotonicMs();
  if (now - lastDcdMs_ >= kPeekMs) {
    lastDcdMs_ = now;
    LineEndsReadDcd(ends_, &dcd_);
  }
  return dcd_;
}

void LineDriver::LowerDtr() {
  if (!Active()) {
    return;
  }
  if (LineEndsDropDtr(ends_)) {
    // Without modem control DCD cannot show the hang-up; the line is done.
    if (ends_.modem == ModemKind::kLocal) {
      state_ = LineState::kClosed;
    }
    return;
  }
  // No modem lines, or DTR refused to drop: the door's side is closed. The
  // sysop's hang-up is never held by a caller who does not read: what the
  // line takes now goes, the rest is dropped.
  const uint64_t now = MonotonicMs();
  if (TimingMayWrite(timing_, now)) {
    WriteSome(now);
  }
  GiveBack();
  state_ = LineState::kClosed;
  txLen_ = 0;
  TimingPurged(&timing_);
  LineEndsClose(&ends_);
}

void LineDriver::Purge() {
  txLen_ = 0;
  TimingPurged(&timing_);
  if (state_ == LineState::kOpen || state_ == LineState::kLost) {
    LineEndsDiscard(ends_);
  }
}

void LineDriver::Release() {
  if (Gone()) {
    return;
  }
  if (Carrier()) {
    Drain();
  }
  txLen_ = 0;
  GiveBack();
  state_ = LineState::kReleased;
}

// Sends what the line takes now, in one write.
void LineDriver::WriteSome(uint64_t now) {
  const ssize_t n = LineEndsWrite(ends_, tx_, txLen_);
  if (n > 0) {
    const size_t sent = static_cast<size_t>(n);
    memmove(tx_, tx_ + sent, txLen_ - sent);
    txLen_ -= sent;
    activity_ += static_cast<uint32_t>(sent);
    TimingWrote(&timing_, txLen_ == 0);
    return;
  }
  if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) {
    TimingRefused(&timing_, now);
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
  Queue(replies, replyCount < room ? replyCount : room);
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
  const size_t room = kRxSize - rxLen_;
  uint8_t* dest = room > 0 ? rx_ + rxLen_ : overflow;
  const ssize_t n = LineEndsRead(ends_, dest, room > 0 ? room : sizeof overflow);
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
    if (ends_.zeroReadIsEnd) {
      Lose();
    }
    return;
  }
  if (errno != EAGAIN && errno != EWOULDBLOCK) {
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
  const uint64_t now = MonotonicMs();
  CheckLimits(now);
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
    TimingWritableTookNothing(&timing_, now);
    WaitPoll(nullptr, 0, static_cast<int>(timing_.retryMs));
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
  if (!Active() || ends_.modem == ModemKind::kNone) {
    return;
  }
  // The serial port's own queue, bounded as the output is: a queue that
  // does not shrink for the stall limit, or past the end's grace, is given up.
  int last = -1;
  uint64_t since = 0;
  for (int queued = LineEndsQueued(ends_); queued > 0; queued = LineEndsQueued(ends_)) {
    const uint64_t now = MonotonicMs();
    if (queued != last) {
      last = queued;
      since = now;
    }
    if (endRequested_) {
      TimingEndRequested(&timing_, now);
    }
    if (now - since >= TimingStallLimitMs(timing_) || TimingGraceOver(timing_, now)) {
      Lose();
      return;
    }
    WaitTurn(kQueueLookMs);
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
    CheckLimits(now);
    if (state_ == LineState::kOpen && TimingMayWrite(timing_, now)) {
      WriteSome(now);
    }
    if (state_ != LineState::kOpen) {
      return true;
    }
    if (kTxSize - txLen_ < need) {
      return false;
    }
  }
  const uint8_t bytes[2] = {ch, ch};
  Queue(bytes, need);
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
  return Active() ? ends_.in : -1;
}

int LineDriver::OutputFd() {
  return Active() ? ends_.out : -1;
}

bool LineDriver::WantsWrite() {
  return Active() && txLen_ > 0 && TimingMayWrite(timing_, MonotonicMs());
}

int LineDriver::DueInMs() {
  if (!Active() || txLen_ == 0) {
    return -1;
  }
  const uint64_t now = MonotonicMs();
  if (endRequested_) {
    TimingEndRequested(&timing_, now);
  }
  const int64_t due = TimingDueInMs(timing_, now);
  return due > INT32_MAX ? INT32_MAX : static_cast<int>(due);
}

void LineDriver::Pump(bool readable, bool writable) {
  // A wait that only timed out costs no clock reading unless a limit runs.
  if (!Active() || (!readable && !writable && !endRequested_ && !TimingOnTheClock(timing_))) {
    return;
  }
  const uint64_t now = MonotonicMs();
  if (readable) {
    ReadBlock(now);
  }
  if (writable && txLen_ > 0 && state_ == LineState::kOpen) {
    const uint32_t before = activity_;
    WriteSome(now);
    if (activity_ == before && state_ == LineState::kOpen) {
      TimingWritableTookNothing(&timing_, now);
    }
  }
  CheckLimits(now);
}

void LineDriver::InputQuiet() {
  if (Active()) {
    lastReadMs_ = MonotonicMs();
  }
}

bool LineDriver::InputWaitingOrGone() {
  return !Gone() && (!Active() || InputWaiting());
}

void LineDriver::Flush() {
  if (!Active() || txLen_ == 0) {
    return;
  }
  const uint64_t now = MonotonicMs();
  if (!TimingMayWrite(timing_, now)) {
    return;
  }
  WriteSome(now);
  CheckLimits(now);
}
