#include "platform/win/win_wait.h"

#include <windows.h>

#include "platform/win/caller_line.h"
#include "platform/win/console_control.h"
#include "platform/win/key_input.h"
#include "platform/win/win_video.h"

namespace {

// A wait that fails sleeps at most this long, so the door never spins.
constexpr int kFailedWaitCeilingMs = 500;

}  // namespace

void WinWait(int timeoutMs) {
  CheckControl();
  CallerLineFlush();
  ScreenRender();
  HANDLE handles[1 + kCallerLineEvents + 1];
  DWORD n = 0;
  handles[n++] = ControlEvent();
  n += static_cast<DWORD>(CallerLineEvents(handles + n));
  HANDLE keys = KeysWaitHandle();
  if (keys != nullptr) {
    handles[n++] = keys;
  }
  const int due = CallerLineDueInMs();
  if (due >= 0 && due < timeoutMs) {
    timeoutMs = due;
  }
  if (timeoutMs < 0) {
    timeoutMs = 0;
  }
  const DWORD ready = WaitForMultipleObjects(n, handles, FALSE, static_cast<DWORD>(timeoutMs));
  if (ready == WAIT_FAILED) {
    Sleep(static_cast<DWORD>(timeoutMs < kFailedWaitCeilingMs ? timeoutMs : kFailedWaitCeilingMs));
  }
  // Whatever woke the wait, everything that is ready is served.
  CallerLinePump();
  if (keys != nullptr) {
    KeysReadable();
  }
  CheckControl();
}
