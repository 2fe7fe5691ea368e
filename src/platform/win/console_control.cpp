#include "platform/win/console_control.h"

#include "platform/process.h"
#include "platform/win/caller_line.h"
#include "platform/win/win_process.h"

namespace {

constexpr LONG kCodeBreak = 130;
constexpr LONG kCodeClosed = 129;
// The system ends a process whose handler of a closing window has not
// returned within about five seconds; the door's orderly end takes less.
constexpr DWORD kCloseGraceMs = 4000;

HANDLE controlEvent = nullptr;
volatile LONG requested = 0;  // the code asked for; 0 none

BOOL WINAPI OnControl(DWORD type) {
  const LONG code = (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) ? kCodeBreak : kCodeClosed;
  InterlockedExchange(&requested, code);
  if (controlEvent != nullptr) {
    SetEvent(controlEvent);
  }
  if (code == kCodeClosed) {
    // Returning lets the system end the process at once: the door's own end
    // (on the main thread) ends it first, the console's mode given back.
    Sleep(kCloseGraceMs);
  }
  return TRUE;
}

}  // namespace

void InstallConsoleControl() {
  controlEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnControl, TRUE);
}

HANDLE ControlEvent() {
  return controlEvent;
}

void CheckControl() {
  const LONG code = InterlockedExchange(&requested, 0);
  if (code == 0) {
    return;
  }
  if (WinHalting()) {
    EndProcessNow();
  }
  // The orderly end gives the caller's output a short grace, no more.
  CallerLineEndRequested();
  Halt(static_cast<uint8_t>(code));
}
