#include "platform/win/caller_line.h"

#include <stdint.h>

#include "platform/hosted/fossil_port.h"
#include "platform/win/win_line.h"

namespace {

constexpr uint8_t kCommSerial = 1;
constexpr uint8_t kCommTelnet = 2;
constexpr int kComPortMax = 255;

struct CallerState {
  WinLine line;
  bool namedByDoor32;  // DOOR32.SYS named the line: no COM port is looked for
};

constinit CallerState caller = {};

// Opens COM port n for the line (8N1 and the rate follow with the FOSSIL
// set-up); nothing when it does not exist, is in use or is no serial port.
void UseComPort(int n) {
  if (n < 1 || n > kComPortMax) {
    return;
  }
  wchar_t name[16] = L"\\\\.\\COM";
  int at = 7;
  if (n >= 100) {
    name[at++] = static_cast<wchar_t>(L'0' + n / 100);
  }
  if (n >= 10) {
    name[at++] = static_cast<wchar_t>(L'0' + n / 10 % 10);
  }
  name[at++] = static_cast<wchar_t>(L'0' + n % 10);
  name[at] = L'\0';
  HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return;
  }
  if (WinLineKindOf(h) != WinLineKind::kSerial || !caller.line.Use(h, WinLineKind::kSerial, true)) {
    CloseHandle(h);
  }
}

}  // namespace

void CallerLineUseWait(void (*wait)(int timeoutMs)) {
  caller.line.UseProgramWait(wait);
}

// A handle is taken only when it is a line; otherwise nothing is served and
// the FOSSIL check stops the door. Type 2 must be a socket; type 1 a serial
// port (or else the COM port of that number), or a socket.
void CallerLineNamed(uint8_t commType, int32_t handle) {
  caller.namedByDoor32 = true;
  HANDLE h = reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle));
  const WinLineKind kind = WinLineKindOf(h);
  const bool socket = kind == WinLineKind::kWinsock || kind == WinLineKind::kFile;
  if (commType == kCommTelnet) {
    if (socket && caller.line.Use(h, kind, false)) {
      caller.line.UseTelnet();
    }
  } else if (commType == kCommSerial) {
    if (kind == WinLineKind::kSerial || socket) {
      caller.line.Use(h, kind, false);
    } else {
      UseComPort(handle);
    }
  }
}

void CallerLineFossil(Registers* regs) {
  const uint8_t function = HighByte(regs->ax);
  if (!caller.namedByDoor32 && !caller.line.Chosen() &&
      (function == 0x04 || function == 0x00 || function == 0x1E)) {
    caller.namedByDoor32 = true;  // one look only
    UseComPort(regs->dx + 1);
  }
  FossilPortCall(&caller.line, regs);
}

void CallerLineFlush() {
  caller.line.Flush();
}

int CallerLineEvents(HANDLE* out) {
  return caller.line.Events(out);
}

void CallerLinePump() {
  caller.line.Pump();
}

int CallerLineDueInMs() {
  return caller.line.DueInMs();
}

bool CallerLineInputWaitingOrGone() {
  return caller.line.Serving() && caller.line.InputWaitingOrGone();
}

bool CallerLineRoomOrGone() {
  if (!caller.line.Serving()) {
    return true;
  }
  CallerLineFlush();
  return caller.line.OutputRoom() || !caller.line.Carrier();
}

void CallerLineEndRequested() {
  caller.line.EndRequested();
}

void CallerLineRelease() {
  caller.line.Release();
}
