// The buffered, non-blocking driver of a caller's line on two descriptors
// (one for input, one for output; they may be the same). It is made with the
// descriptors it serves and touches them only once Open found a line there.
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
#include <termios.h>

#include "platform/host/descriptors.h"
#include "platform/host/terminal_settings.h"
#include "platform/hosted/line.h"
#include "platform/hosted/telnet.h"

// Where the line stands. It never moves back up this list, and a closed
// line stays closed when the peer then hangs up.
enum class LineState : uint8_t {
  kUnopened,  // not yet found by Open
  kOpen,      // served
  kClosed,    // DTR lowered where only closing shows it: the door's side is closed
  kLost,      // the peer hung up or the line failed: no carrier for good
  kReleased,  // given back with its settings; Open finds nothing any more
};

// A terminal line's modem signals.
enum class ModemKind : uint8_t {
  kNone,             // no modem lines (a pseudo-terminal, or no terminal at all)
  kLocal,            // a serial port set to ignore DCD (CLOCAL)
  kCarrierDetected,  // a serial port whose DCD is the carrier
};

class LineDriver final : public Line {
 public:
  static constexpr size_t kTxSize = 4096;
  static constexpr size_t kRxSize = 4096;
  // A line that takes no output for the door's inactivity limit is a lost
  // carrier: a caller who stops reading must not hold the node.
  static constexpr uint32_t kStallLimitMs = 5u * 60u * 1000u;

  constexpr LineDriver(int inFd, int outFd, uint32_t stallLimitMs = kStallLimitMs) noexcept
      : in_(inFd), out_(outFd), stallLimitMs_(stallLimitMs) {}
  LineDriver(const LineDriver&) = delete;
  LineDriver& operator=(const LineDriver&) = delete;

  // Serves fd in both directions in place of the descriptors the driver was
  // made with, which are then left alone: only before Open, and only for a
  // descriptor the process inherited (not close-on-exec), open for reading
  // and writing, that is a socket, terminal, pipe or FIFO. False, and nothing
  // changes, otherwise.
  bool UseHandedDown(int fd);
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
  // then the stall limit is checked (also when the wait only timed out).
  void Pump(bool readable, bool writable);
  // A wait watched the input and none came: the status looks right after it
  // need not look at the line again.
  void InputQuiet();
  // Output that a wait called writable but that takes nothing is put off:
  // WantsWrite is false until that retry is due. DueInMs is the time to the
  // next moment a sleeping wait must look at the line (-1: none): that
  // retry, or the end of the stall limit or of the grace after a request to
  // end, so a quiet wait meets them on time.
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
  void Ending() { ending_ = true; }
  // The line's terminal mode and descriptor flags as they were found, now:
  // async-signal-safe (the end of a crash or of a second request to end),
  // safe to repeat; nothing else is done to the line.
  void GiveBack();
  // The line is a terminal whose mode the door set: giving it back lets the
  // caller's keys make signals again.
  bool TerminalModeSet() const { return mode_.changed; }
  // True when fd names the file of either end, as it was before the line was
  // closed (the same file as the descriptors, not the same number).
  bool ServesFile(int fd);

 private:
  bool Active();
  void Lose();
  void TakeIds();
  bool GraceOver(uint64_t now);
  void WriteSome(uint64_t now);
  void ReadBlock(uint64_t now);
  // Output waits under the stall limit or the end's grace: time counts.
  bool OutputOnTheClock() const;
  uint64_t StallLimitMs() const;
  void CheckStall(uint64_t now);
  void ServiceDue(bool force);
  void WaitTurn(int timeoutMs);
  void WaitAlone(int timeoutMs);
  void PutOffRetry(uint64_t now);
  void SleepUntilRetry(uint64_t now);
  void CloseDescriptors();
  size_t DecodeTelnet(uint8_t* block, size_t count);

  int in_;
  int out_;
  uint32_t stallLimitMs_;
  ProgramWait programWait_ = nullptr;
  LineState state_ = LineState::kUnopened;
  // Set by the signal handlers; acted on at the next call.
  volatile sig_atomic_t hungUp_ = 0;
  volatile sig_atomic_t endRequested_ = 0;
  bool ending_ = false;

  // What the ends are, taken once Open or ServesFile first looks.
  bool idsTaken_ = false;
  FileId inId_ = {};
  FileId outId_ = {};
  LineKind inKind_ = LineKind::kNone;
  LineKind outKind_ = LineKind::kNone;
  int ttyFd_ = -1;  // the end that is a terminal, if any
  ModemKind modem_ = ModemKind::kNone;
  bool dcd_ = false;
  bool zeroReadIsEnd_ = false;  // a read of 0 bytes is the end of the line
  KeptMode mode_ = {};
  KeptFlags inFlags_ = {};
  KeptFlags outFlags_ = {};
  // An end whose flags could not be made non-blocking is read or written
  // only when poll shows it ready.
  bool inBlocking_ = false;
  bool outBlocking_ = false;

  // Telnet: the line carries it; the door offers its options on opening; the
  // line is a descriptor the board handed down (then nothing goes unasked).
  bool telnet_ = false;
  bool telnetOffer_ = false;
  bool handedDown_ = false;
  TelnetCodec telnetCodec_ = {};

  // Output and its stall; input.
  bool stalled_ = false;  // the last write attempt took nothing
  uint64_t stallStartMs_ = 0;
  uint64_t lastReadMs_ = 0;
  uint64_t lastDcdMs_ = 0;
  uint64_t graceEndMs_ = 0;  // 0 until a wait first sees the request to end
  uint64_t retryMs_ = 0;     // the pause before the output is looked at again; 0: none
  uint64_t retryAtMs_ = 0;
  uint32_t activity_ = 0;
  size_t txLen_ = 0;
  size_t rxHead_ = 0;
  size_t rxLen_ = 0;
  uint8_t tx_[kTxSize] = {};
  uint8_t rx_[kRxSize] = {};
};
