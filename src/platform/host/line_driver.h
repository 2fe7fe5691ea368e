// The buffered, non-blocking driver of a caller's line on two descriptors
// (one for input, one for output; they may be the same): the Linux `Line`.
// It is made with the descriptors it serves (line_ends.h) and touches them
// only once Open found a line there. Its output timing rules live apart, as
// plain numbers (line_timing.h).
//
// Output collects in a buffer that goes out in one write when it fills or
// before any wait. Input is read in blocks into a receive buffer by the
// program's waits (Pump). A status look (Service) makes a system call only
// when something is due: an empty receive buffer that was last read kPeekMs
// or more ago (and, on a modem line, DCD last read that long ago). A busy
// polling loop therefore costs no system call per turn.
//
// A line that carries telnet is decoded below all of this: received commands
// and negotiation never reach the receive buffer, the client's requests are
// answered, and a 0FFh sent is doubled.
#pragma once
#include <signal.h>
#include <stddef.h>
#include <stdint.h>

#include "platform/host/line_ends.h"
#include "platform/host/line_timing.h"
#include "platform/hosted/line.h"
#include "platform/hosted/telnet.h"

// Where the line stands, with its moves:
//   kUnopened --Open finds a line--> kOpen
//   kOpen --LowerDtr (no modem to hang up)--> kClosed (the door's side closed)
//   kOpen --the peer hangs up, the line fails, a limit passes--> kLost
//   kOpen, kClosed, kLost --Release--> kReleased (settings given back)
// It never moves back up, and a closed line stays closed when the peer then
// hangs up.
enum class LineState : uint8_t {
  kUnopened,
  kOpen,
  kClosed,
  kLost,
  kReleased,
};

class LineDriver final : public Line {
 public:
  static constexpr size_t kTxSize = 4096;
  static constexpr size_t kRxSize = 4096;
  // A line that takes no output for the door's inactivity limit is a lost
  // carrier: a caller who stops reading must not hold the node.
  static constexpr uint32_t kStallLimitMs = 5u * 60u * 1000u;

  constexpr LineDriver(int inFd, int outFd, uint32_t stallLimitMs = kStallLimitMs) noexcept
      : ends_(LineEndsOf(inFd, outFd)), timing_(TimingWithLimit(stallLimitMs)) {}
  LineDriver(const LineDriver&) = delete;
  LineDriver& operator=(const LineDriver&) = delete;

  // Serves fd in both directions in place of the descriptors the driver was
  // made with, which are then left alone: only before Open, and only for a
  // descriptor that is a handed-down line (HandedDownLineFault). False, and
  // nothing changes, otherwise.
  bool UseHandedDown(int fd);
  bool HandedDown() const { return handedDown_; }
  // The line carries telnet. With offer, on a line that was not handed down,
  // the door offers to suppress go-ahead and to echo when the line opens;
  // otherwise it sends nothing unasked.
  void UseTelnet(bool offer);
  // The program's one wait, which AwaitRoom and Drain wait in: it serves
  // this line (InputFd, OutputFd, WantsWrite, DueInMs, Pump) with everything
  // else the program answers, for at most timeoutMs. A driver given none
  // (standing alone, as in its tests) waits on its own descriptors only.
  using ProgramWait = void (*)(int timeoutMs);
  void UseProgramWait(ProgramWait wait) { programWait_ = wait; }

  // Line (line.h). Open finds a line on both descriptors and switches them
  // to non-blocking for the run.
  bool Open() override;
  void SetRaw(uint32_t bitsPerSecond) override;
  bool Transmit(uint8_t ch) override;
  void AwaitRoom() override;
  // Takes one received byte, reading the line first when nothing waits.
  bool Receive(uint8_t* ch) override;
  // When nothing was received, the line is read if that is due. Output is
  // left for the next wait, so a step's bytes go out together.
  void Service() override;
  bool Carrier() override;
  bool InputWaiting() const override { return rxHead_ < rxLen_; }
  // Room for a byte as it goes on the line (a 0FFh on telnet takes two).
  bool OutputRoom() const override { return kTxSize - txLen_ >= (telnet_ ? 2u : 1u); }
  bool OutputEmpty() const override { return txLen_ == 0; }
  size_t OutputQueued() const { return txLen_; }
  // Then a serial port's own queue emptied, both bounded by the stall limit,
  // or by a short grace once the process was asked to end.
  void Drain() override;
  void Purge() override;
  void LowerDtr() override;
  void Release() override;

  // For the program's waits: the descriptor to watch for input (-1: none),
  // and for output when WantsWrite says bytes are waiting for the line.
  int InputFd();
  int OutputFd();
  bool WantsWrite();
  // After a wait: take what the line has (readable) / write what it accepts;
  // then the limits are checked (also when the wait only timed out).
  void Pump(bool readable, bool writable);
  // A wait watched the input and none came: the status looks right after it
  // need not look at the line again.
  void InputQuiet();
  // The time to the next moment a sleeping wait must look at the line (-1:
  // none): the end of a pause on output that takes nothing, of the stall
  // limit or of the grace after a request to end.
  int DueInMs();
  // Writes out the buffered output as far as the line accepts it now.
  void Flush();
  // Received bytes wait to be taken, or the open line is gone (which the
  // carrier test reports).
  bool InputWaitingOrGone();
  // Grows with every byte received or sent: a wait tells from it whether a
  // line that polled readable gave anything.
  uint32_t Activity() const { return activity_; }

  // The board hung up (SIGHUP): the carrier is gone. Async-signal-safe.
  void HangUp() { hungUp_ = 1; }
  // The process was asked to end: waits for output give up after a short
  // grace and the line then counts as lost. Async-signal-safe.
  void EndRequested() { endRequested_ = 1; }
  // The process is ending (Halt): output that the line takes nothing of for
  // the end's grace is given up, not waited for to the stall limit.
  void Ending() { TimingEnding(&timing_); }
  // The line's terminal mode and descriptor flags as they were found, now:
  // async-signal-safe (the end of a crash or of a second request to end),
  // safe to repeat; nothing else is done to the line.
  void GiveBack() { LineEndsGiveBack(&ends_); }
  // The line is a terminal whose mode the door set: giving it back lets the
  // caller's keys make signals again.
  bool TerminalModeSet() const { return ends_.mode.changed; }
  // True when fd names the file of either end, as it was before the line was
  // closed (the same file as the descriptors, not the same number).
  bool ServesFile(int fd) { return LineEndsServe(&ends_, fd); }

 private:
  bool Active();
  void Lose();
  bool Gone() const;
  void Queue(const uint8_t* bytes, size_t count);
  void WriteSome(uint64_t now);
  void ReadBlock(uint64_t now);
  // Moves the output to lost when one of its limits passed.
  void CheckLimits(uint64_t now);
  void ServiceDue(bool force);
  void WaitTurn(int timeoutMs);
  void WaitAlone(int timeoutMs);
  size_t DecodeTelnet(uint8_t* block, size_t count);

  LineEnds ends_;
  OutputTiming timing_;
  ProgramWait programWait_ = nullptr;
  LineState state_ = LineState::kUnopened;
  // Set by the signal handlers; acted on at the next call.
  volatile sig_atomic_t hungUp_ = 0;
  volatile sig_atomic_t endRequested_ = 0;
  bool dcd_ = false;

  // Telnet: the line carries it; the door offers its options on opening; the
  // line is a descriptor the board handed down (then nothing goes unasked).
  bool telnet_ = false;
  bool telnetOffer_ = false;
  bool handedDown_ = false;
  TelnetCodec telnetCodec_ = {};

  uint64_t lastReadMs_ = 0;
  uint64_t lastDcdMs_ = 0;
  uint32_t activity_ = 0;
  size_t txLen_ = 0;
  size_t rxHead_ = 0;
  size_t rxLen_ = 0;
  uint8_t tx_[kTxSize] = {};
  uint8_t rx_[kRxSize] = {};
};
