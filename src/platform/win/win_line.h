// The driver of a caller's line on Windows (a Line, platform/hosted/line.h):
// a socket handle a board handed down (DOOR32.SYS comm type 2) or a serial
// handle or COM port (type 1, DOOR.SYS, DORINFOn.DEF). All input and output
// is overlapped I/O on the handle, which leaves its blocking mode as the
// board set it: WSARecv and WSASend where Winsock takes the handle as a
// socket (Windows), ReadFile and WriteFile on the same handle where it does
// not (Wine refuses an inherited socket with WSAENOTSOCK, but reads and
// writes it as a file). The handle is never closed: only a COM port the
// door opened itself.
//
// Output collects in a buffer that goes out as one write before any wait
// (Flush), or when it fills. One read is kept pending (on a serial line a
// WaitCommEvent for a byte or a change of DCD, the bytes then read at once:
// Wine completes a waiting serial read in the caller's thread); the program's wait
// watches its event and the write's (Events) and completes them (Pump). A
// status look (Service) completes what has finished without waiting.
// Telnet is decoded below all of this, as on Linux.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <windows.h>
#include <winsock2.h>

#include "platform/hosted/line.h"
#include "platform/hosted/telnet.h"

// Where the line stands. It never moves back up this list.
enum class WinLineState : uint8_t {
  kUnopened,  // not yet opened
  kOpen,      // served
  kClosed,    // DTR lowered where only leaving the socket shows it
  kLost,      // the peer hung up, the line failed or stalled: no carrier for good
  kReleased,  // given back
};

enum class WinLineKind : uint8_t {
  kNone,     // no line: no handle, or one of another kind
  kWinsock,  // a socket Winsock takes: WSARecv, WSASend
  kFile,     // a socket Winsock refuses (Wine): ReadFile, WriteFile
  kSerial,   // a serial port: ReadFile, WriteFile, the modem's lines
};

// What a handle can carry: only a stream socket or a serial port is a line;
// a file, a pipe, the console, a closed or made-up handle is not.
WinLineKind WinLineKindOf(HANDLE h);

class WinLine final : public Line {
 public:
  static constexpr size_t kTxSize = 4096;
  static constexpr size_t kRxSize = 4096;
  // A line that takes no output for the door's inactivity limit is a lost
  // carrier: a caller who stops reading must not hold the node.
  static constexpr uint32_t kStallLimitMs = 5u * 60u * 1000u;
  // Telnet answers wait here, whole, for the next write (ahead of the
  // door's queued output); a client that floods requests and reads nothing
  // has the answers that find it full dropped, whole.
  static constexpr size_t kAnswersSize = 63;
  using ProgramWait = void (*)(int timeoutMs);

  WinLine() = default;
  WinLine(const WinLine&) = delete;
  WinLine& operator=(const WinLine&) = delete;

  // Serves h (of kind, from WinLineKindOf): only before Open. owned: the
  // door opened it (a COM port) and closes it when it is given back.
  bool Use(HANDLE h, WinLineKind kind, bool owned);
  bool Chosen() const { return kind_ != WinLineKind::kNone; }
  // Opened and not given back (it may be gone since).
  bool Serving() const {
    return state_ != WinLineState::kUnopened && state_ != WinLineState::kReleased;
  }
  // The line carries telnet; nothing is sent unasked.
  void UseTelnet() { telnet_ = true; }
  // Where AwaitRoom and Drain wait: the program's one wait (without one, on
  // the line's own events alone).
  void UseProgramWait(ProgramWait wait) { programWait_ = wait; }
  // The process is ending: waits for output give up after a short grace.
  void EndRequested();

  bool Open() override;
  void SetRaw(uint32_t bitsPerSecond) override;
  bool Transmit(uint8_t ch) override;
  void AwaitRoom() override;
  bool Receive(uint8_t* ch) override;
  void Service() override;
  bool Carrier() override;
  bool InputWaiting() const override { return rxHead_ < rxLen_; }
  bool OutputRoom() const override { return kTxSize - txLen_ >= (telnet_ ? 2u : 1u); }
  bool OutputEmpty() const override { return txLen_ == 0 && answersLen_ == 0 && !writePending_; }
  void Drain() override;
  void Purge() override;
  void LowerDtr() override;
  void Release() override;

  // For the program's wait: the events to watch (at most kEvents), the
  // finished I/O completed, the time to the next moment the line must be
  // looked at (-1: none), the output started.
  static constexpr int kEvents = 2;
  int Events(HANDLE* out) const;
  void Pump();
  int DueInMs() const;
  void Flush();
  // A key may be taken, or the line is gone (which the carrier test tells).
  bool InputWaitingOrGone() const { return InputWaiting() || state_ != WinLineState::kOpen; }

 private:
  bool Active();
  void Lose();
  void StartRead();
  void CompleteRead();
  void StartWrite();
  void IssueWrite();
  void CompleteWrite();
  void CheckStall(uint64_t now);
  void WaitTurn(int timeoutMs);
  void CancelPending();
  bool Finished(OVERLAPPED* ov, bool* failed, DWORD* count);
  void SerialSetUp();
  void SerialRestore();
  bool SerialReadNow();

  HANDLE h_ = nullptr;
  bool owned_ = false;
  WinLineKind kind_ = WinLineKind::kNone;
  WinLineState state_ = WinLineState::kUnopened;
  ProgramWait programWait_ = nullptr;
  bool telnet_ = false;
  TelnetCodec telnetCodec_ = {};

  // A serial port's settings as found, given back; DCD is the carrier when
  // it was up at the start (a cable without it is a local line).
  bool serialKept_ = false;
  DCB dcbFound_ = {};
  COMMTIMEOUTS timeoutsFound_ = {};
  DWORD maskFound_ = 0;
  bool dcdIsCarrier_ = false;
  // A serial line's read never waits: the pending operation (readOv_) is
  // WaitCommEvent for a received byte or a change of DCD, and ioOv_ reads
  // what is there.
  DWORD commEvents_ = 0;
  OVERLAPPED ioOv_ = {};

  OVERLAPPED readOv_ = {};
  bool readPending_ = false;
  OVERLAPPED writeOv_ = {};
  bool writePending_ = false;
  uint64_t lastProgressMs_ = 0;  // the output last moved (or started to wait)
  uint64_t graceEndMs_ = 0;      // 0 until the process is ending

  size_t txLen_ = 0;
  size_t wireLen_ = 0;
  size_t wireDone_ = 0;
  size_t rxHead_ = 0;
  size_t rxLen_ = 0;
  uint8_t tx_[kTxSize] = {};
  uint8_t wire_[kAnswersSize + kTxSize] = {};
  size_t answersLen_ = 0;
  uint8_t answers_[kAnswersSize] = {};
  uint8_t rx_[kRxSize] = {};
  uint8_t replies_[TelnetReplyRoom(kRxSize)] = {};
};
