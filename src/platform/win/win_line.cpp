// The Windows line driver (win_line.h): choosing the handle, overlapped
// reads and writes on it, the carrier, the stall limit, lowering DTR and the
// release. Longer than most files here: it is one class, and every part of
// it reads and moves the one state of the line.
#include "platform/win/win_line.h"

#include <string.h>

#include "platform/win/win_ticks.h"

namespace {

constexpr int kWaitSliceMs = 250;
// Once the process is ending, output is waited for this long in all.
constexpr uint64_t kEndGraceMs = 1500;
// A cancelled read or write is waited for this long at most.
constexpr DWORD kCancelWaitMs = 1000;

bool WinsockStarted() {
  static bool tried = false;
  static bool started = false;
  if (!tried) {
    tried = true;
    WSADATA data;
    started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  return started;
}

SOCKET SocketOf(HANDLE h) {
  return reinterpret_cast<SOCKET>(h);
}

void ResetOverlapped(OVERLAPPED* ov) {
  HANDLE event = ov->hEvent;
  memset(ov, 0, sizeof *ov);
  ov->hEvent = event;
  ResetEvent(event);
}

}  // namespace

WinLineKind WinLineKindOf(HANDLE h) {
  DWORD flags = 0;
  if (h == nullptr || h == INVALID_HANDLE_VALUE || !GetHandleInformation(h, &flags)) {
    return WinLineKind::kNone;
  }
  const DWORD type = GetFileType(h);
  if (type == FILE_TYPE_CHAR) {
    DWORD mode = 0;
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    if (GetConsoleMode(h, &mode) || !GetCommState(h, &dcb)) {
      return WinLineKind::kNone;
    }
    return WinLineKind::kSerial;
  }
  if (type == FILE_TYPE_DISK) {
    return WinLineKind::kNone;
  }
  if (WinsockStarted()) {
    int sockType = 0;
    int len = sizeof sockType;
    if (getsockopt(SocketOf(h), SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&sockType), &len) ==
        0) {
      return sockType == SOCK_STREAM ? WinLineKind::kWinsock : WinLineKind::kNone;
    }
  }
  // Winsock does not know it: under Wine an inherited socket is such a
  // handle, a pipe-like one that is no named pipe (anonymous pipes are).
  if (type == FILE_TYPE_PIPE && !GetNamedPipeInfo(h, nullptr, nullptr, nullptr, nullptr)) {
    return WinLineKind::kFile;
  }
  return WinLineKind::kNone;
}

bool WinLine::Use(HANDLE h, WinLineKind kind, bool owned) {
  if (state_ != WinLineState::kUnopened || kind_ != WinLineKind::kNone ||
      kind == WinLineKind::kNone) {
    return false;
  }
  h_ = h;
  kind_ = kind;
  owned_ = owned;
  return true;
}

void WinLine::EndRequested() {
  if (graceEndMs_ == 0) {
    graceEndMs_ = WinMonotonicMs() + kEndGraceMs;
  }
}

bool WinLine::Active() {
  return state_ == WinLineState::kOpen;
}

void WinLine::Lose() {
  if (state_ == WinLineState::kOpen) {
    state_ = WinLineState::kLost;
  }
  txLen_ = 0;
  answersLen_ = 0;
  CancelPending();
}

bool WinLine::Open() {
  if (state_ == WinLineState::kUnopened && kind_ != WinLineKind::kNone) {
    readOv_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    writeOv_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ioOv_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (readOv_.hEvent == nullptr || writeOv_.hEvent == nullptr || ioOv_.hEvent == nullptr) {
      kind_ = WinLineKind::kNone;
      return false;
    }
    if (kind_ == WinLineKind::kSerial) {
      SerialSetUp();
    }
    state_ = WinLineState::kOpen;
    StartRead();
  }
  return Serving();
}

void WinLine::SerialSetUp() {
  dcbFound_.DCBlength = sizeof dcbFound_;
  serialKept_ = GetCommState(h_, &dcbFound_) && GetCommTimeouts(h_, &timeoutsFound_) &&
                GetCommMask(h_, &maskFound_);
  // A read returns at once with what has come; the wait is WaitCommEvent's.
  COMMTIMEOUTS timeouts = {MAXDWORD, 0, 0, 0, 0};
  SetCommTimeouts(h_, &timeouts);
  SetCommMask(h_, EV_RXCHAR | EV_RLSD);
  DWORD status = 0;
  dcdIsCarrier_ = GetCommModemStatus(h_, &status) && (status & MS_RLSD_ON) != 0;
}

void WinLine::SerialRestore() {
  if (serialKept_) {
    SetCommState(h_, &dcbFound_);
    SetCommTimeouts(h_, &timeoutsFound_);
    SetCommMask(h_, maskFound_);
    serialKept_ = false;
  }
}

void WinLine::SetRaw(uint32_t bitsPerSecond) {
  if (kind_ != WinLineKind::kSerial || !Active()) {
    return;
  }
  DCB dcb = {};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(h_, &dcb)) {
    return;
  }
  if (bitsPerSecond != 0) {
    dcb.BaudRate = bitsPerSecond;
  }
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  SetCommState(h_, &dcb);
}

bool WinLine::Finished(OVERLAPPED* ov, bool* failed, DWORD* count) {
  if (!HasOverlappedIoCompleted(ov)) {
    return false;
  }
  if (kind_ == WinLineKind::kWinsock) {
    DWORD flags = 0;
    *failed = !WSAGetOverlappedResult(SocketOf(h_), ov, count, FALSE, &flags);
  } else {
    *failed = !GetOverlappedResult(h_, ov, count, FALSE);
  }
  return true;
}

bool WinLine::SerialReadNow() {
  ResetOverlapped(&ioOv_);
  DWORD count = 0;
  const bool read = ReadFile(h_, rx_, static_cast<DWORD>(kRxSize), nullptr, &ioOv_) ||
                    GetLastError() == ERROR_IO_PENDING;
  // The read's timeouts end it at once, so waiting for its result is short.
  if (!read || !GetOverlappedResult(h_, &ioOv_, &count, TRUE)) {
    Lose();
    return false;
  }
  rxLen_ = count;
  return count > 0;
}

void WinLine::StartRead() {
  if (!Active() || readPending_ || InputWaiting()) {
    return;
  }
  rxHead_ = 0;
  rxLen_ = 0;
  ResetOverlapped(&readOv_);
  bool started = false;
  if (kind_ == WinLineKind::kSerial) {
    if (SerialReadNow() || !Active()) {
      return;
    }
    ResetOverlapped(&readOv_);
    started = WaitCommEvent(h_, &commEvents_, &readOv_) || GetLastError() == ERROR_IO_PENDING;
  } else if (kind_ == WinLineKind::kWinsock) {
    WSABUF buffer = {static_cast<ULONG>(kRxSize), reinterpret_cast<char*>(rx_)};
    DWORD flags = 0;
    started = WSARecv(SocketOf(h_), &buffer, 1, nullptr, &flags, &readOv_, nullptr) == 0 ||
              WSAGetLastError() == WSA_IO_PENDING;
  } else {
    started = ReadFile(h_, rx_, static_cast<DWORD>(kRxSize), nullptr, &readOv_) ||
              GetLastError() == ERROR_IO_PENDING;
  }
  if (!started) {
    Lose();
    return;
  }
  readPending_ = true;
}

void WinLine::CompleteRead() {
  DWORD count = 0;
  bool failed = false;
  if (!readPending_ || !Finished(&readOv_, &failed, &count)) {
    return;
  }
  readPending_ = false;
  if (kind_ == WinLineKind::kSerial) {
    // A byte came or DCD changed: read what is there (or wait again).
    if (failed) {
      Lose();
    } else {
      StartRead();
    }
    return;
  }
  // A socket that reads nothing has been closed by the caller.
  if (failed || count == 0) {
    Lose();
    return;
  }
  size_t keys = count;
  if (telnet_) {
    size_t replyCount = 0;
    keys = TelnetDecode(&telnetCodec_, rx_, count, rx_, replies_, &replyCount);
    // Every answer is three bytes: they are kept or dropped whole.
    const size_t room = (kAnswersSize - answersLen_) / 3 * 3;
    const size_t kept = replyCount < room ? replyCount : room;
    memcpy(answers_ + answersLen_, replies_, kept);
    answersLen_ += kept;
  }
  rxHead_ = 0;
  rxLen_ = keys;
  StartRead();  // when nothing was the caller's
}

void WinLine::StartWrite() {
  if (!Active() || writePending_ || (txLen_ == 0 && answersLen_ == 0)) {
    return;
  }
  memcpy(wire_, answers_, answersLen_);
  memcpy(wire_ + answersLen_, tx_, txLen_);
  wireLen_ = answersLen_ + txLen_;
  wireDone_ = 0;
  answersLen_ = 0;
  txLen_ = 0;
  lastProgressMs_ = WinMonotonicMs();
  IssueWrite();
}

void WinLine::IssueWrite() {
  ResetOverlapped(&writeOv_);
  const DWORD count = static_cast<DWORD>(wireLen_ - wireDone_);
  bool started = false;
  if (kind_ == WinLineKind::kWinsock) {
    WSABUF buffer = {count, reinterpret_cast<char*>(wire_ + wireDone_)};
    started = WSASend(SocketOf(h_), &buffer, 1, nullptr, 0, &writeOv_, nullptr) == 0 ||
              WSAGetLastError() == WSA_IO_PENDING;
  } else {
    started = WriteFile(h_, wire_ + wireDone_, count, nullptr, &writeOv_) ||
              GetLastError() == ERROR_IO_PENDING;
  }
  if (!started) {
    Lose();
    return;
  }
  writePending_ = true;
}

void WinLine::CompleteWrite() {
  DWORD count = 0;
  bool failed = false;
  if (!writePending_ || !Finished(&writeOv_, &failed, &count)) {
    return;
  }
  writePending_ = false;
  if (failed) {
    Lose();
    return;
  }
  wireDone_ += count;
  if (count > 0) {
    lastProgressMs_ = WinMonotonicMs();
  }
  if (wireDone_ < wireLen_) {
    IssueWrite();  // the rest of a write the line took in part
    return;
  }
  wireLen_ = 0;
  wireDone_ = 0;
  StartWrite();
}

void WinLine::CheckStall(uint64_t now) {
  if (!writePending_) {
    return;
  }
  if (now - lastProgressMs_ >= kStallLimitMs || (graceEndMs_ != 0 && now >= graceEndMs_)) {
    Lose();
  }
}

void WinLine::CancelPending() {
  OVERLAPPED* pending[2] = {readPending_ ? &readOv_ : nullptr, writePending_ ? &writeOv_ : nullptr};
  if (readPending_ && kind_ == WinLineKind::kSerial) {
    SetCommMask(h_, 0);  // ends a pending WaitCommEvent
  }
  for (OVERLAPPED* ov : pending) {
    if (ov != nullptr) {
      CancelIoEx(h_, ov);
      // Bounded: a cancel the system does not honour must not hang the end.
      WaitForSingleObject(ov->hEvent, kCancelWaitMs);
    }
  }
  readPending_ = false;
  writePending_ = false;
  wireLen_ = 0;
  wireDone_ = 0;
}

void WinLine::Service() {
  Pump();
}

void WinLine::Pump() {
  if (!Active()) {
    return;
  }
  CompleteRead();
  CompleteWrite();
  CheckStall(WinMonotonicMs());
  StartRead();
}

void WinLine::Flush() {
  if (!Active()) {
    return;
  }
  CompleteWrite();
  StartWrite();
}

bool WinLine::Carrier() {
  if (!Active()) {
    return false;
  }
  if (kind_ == WinLineKind::kSerial && dcdIsCarrier_) {
    DWORD status = 0;
    if (!GetCommModemStatus(h_, &status) || (status & MS_RLSD_ON) == 0) {
      Lose();
      return false;
    }
  }
  return true;
}

bool WinLine::Transmit(uint8_t ch) {
  if (!Active()) {
    return true;
  }
  // On telnet a 0FFh goes doubled, both halves in one buffer.
  const size_t need = telnet_ && ch == 0xFF ? 2 : 1;
  if (kTxSize - txLen_ < need) {
    Flush();
    if (!Active()) {
      return true;
    }
    if (kTxSize - txLen_ < need) {
      return false;
    }
  }
  for (size_t i = 0; i < need; ++i) {
    tx_[txLen_++] = ch;
  }
  if (txLen_ == kTxSize) {
    Flush();
  }
  return true;
}

void WinLine::WaitTurn(int timeoutMs) {
  const int due = DueInMs();
  if (due >= 0 && due < timeoutMs) {
    timeoutMs = due;
  }
  if (programWait_ != nullptr) {
    programWait_(timeoutMs);
  } else {
    HANDLE events[kEvents];
    const int n = Events(events);
    if (n > 0) {
      WaitForMultipleObjects(static_cast<DWORD>(n), events, FALSE, static_cast<DWORD>(timeoutMs));
    }
  }
  Pump();
}

void WinLine::AwaitRoom() {
  Flush();
  if (Active() && !OutputRoom()) {
    WaitTurn(kWaitSliceMs);
  }
}

bool WinLine::Receive(uint8_t* ch) {
  if (!InputWaiting()) {
    Pump();
  }
  if (!InputWaiting()) {
    return false;
  }
  *ch = rx_[rxHead_++];
  if (!InputWaiting()) {
    StartRead();
  }
  return true;
}

void WinLine::Drain() {
  while (Active() && !OutputEmpty()) {
    Flush();
    if (OutputEmpty()) {
      return;
    }
    WaitTurn(kWaitSliceMs);
  }
}

void WinLine::Purge() {
  txLen_ = 0;
  answersLen_ = 0;
  if (writePending_) {
    CancelIoEx(h_, &writeOv_);
    WaitForSingleObject(writeOv_.hEvent, kCancelWaitMs);
    writePending_ = false;
    wireLen_ = 0;
    wireDone_ = 0;
  }
  if (kind_ == WinLineKind::kSerial && state_ != WinLineState::kReleased) {
    PurgeComm(h_, PURGE_TXABORT | PURGE_TXCLEAR);
  }
}

void WinLine::LowerDtr() {
  if (!Active()) {
    return;
  }
  Flush();  // what the line takes now; never waited for
  if (kind_ == WinLineKind::kSerial) {
    EscapeCommFunction(h_, CLRDTR);
    if (dcdIsCarrier_) {
      return;  // the modem hangs up; its DCD tells the carrier test
    }
  } else if (kind_ == WinLineKind::kWinsock) {
    shutdown(SocketOf(h_), SD_BOTH);
  }
  // A socket Winsock does not take cannot be shut: the door stops serving it
  // and ends, and the board that gets the line back hangs up.
  state_ = WinLineState::kClosed;
  CancelPending();
}

void WinLine::Release() {
  if (state_ == WinLineState::kReleased) {
    return;
  }
  if (Carrier()) {
    Drain();
  }
  CancelPending();
  if (kind_ == WinLineKind::kSerial) {
    SerialRestore();
  }
  if (owned_) {
    CloseHandle(h_);
  }
  const HANDLE events[3] = {readOv_.hEvent, writeOv_.hEvent, ioOv_.hEvent};
  for (HANDLE event : events) {
    if (event != nullptr) {
      CloseHandle(event);
    }
  }
  readOv_.hEvent = nullptr;
  writeOv_.hEvent = nullptr;
  ioOv_.hEvent = nullptr;
  state_ = WinLineState::kReleased;
}

int WinLine::Events(HANDLE* out) const {
  int n = 0;
  if (readPending_) {
    out[n++] = readOv_.hEvent;
  }
  if (writePending_) {
    out[n++] = writeOv_.hEvent;
  }
  return n;
}

int WinLine::DueInMs() const {
  if (state_ != WinLineState::kOpen) {
    return -1;
  }
  int due = -1;
  if (writePending_) {
    const uint64_t now = WinMonotonicMs();
    uint64_t end = lastProgressMs_ + kStallLimitMs;
    if (graceEndMs_ != 0 && graceEndMs_ < end) {
      end = graceEndMs_;
    }
    due = end <= now ? 0 : static_cast<int>(end - now < 0x7FFFFFFF ? end - now : 0x7FFFFFFF);
  }
  return due;
}
