// The clock services on Windows: the time of day, and the delays as waits of
// the program's one wait. A time slice waits nowhere: GetKey sleeps in
// SleepUntilKey.
#include <windows.h>

#include "platform/clock.h"
#include "platform/hosted/day_clock.h"
#include "platform/keyboard.h"
#include "platform/win/caller_line.h"
#include "platform/win/console_control.h"
#include "platform/win/win_ticks.h"
#include "platform/win/win_wait.h"

// The time of day (platform/hosted/day_clock.h): the local time read once,
// at the first call, then advanced by the monotonic clock.
TimeOfDay GetTimeOfDay() {
  static DayClock day = {};
  const uint64_t now = WinMonotonicMs();
  if (!day.anchored) {
    SYSTEMTIME local;
    GetLocalTime(&local);
    const uint64_t second = local.wSecond > 59 ? 59 : local.wSecond;
    DayClockAnchor(
        &day, ((local.wHour * 60u + local.wMinute) * 60u + second) * 1000u + local.wMilliseconds,
        now);
  }
  return DayClockAt(&day, now);
}

namespace {

// What ends a wait before its time besides a control event.
enum class WaitEnd : uint8_t {
  kTime,  // only the time
  kKey,   // a key from the caller's line (or the line gone) or the console
  kRoom,  // room on the caller's line (or the line gone) or a console key;
          // the caller's own keys wait unread meanwhile and end nothing
};

bool WaitOver(WaitEnd end) {
  switch (end) {
    case WaitEnd::kKey:
      return CallerLineInputWaitingOrGone() || KeyboardAvailable();
    case WaitEnd::kRoom:
      return CallerLineRoomOrGone() || KeyboardAvailable();
    case WaitEnd::kTime:
      return false;
  }
  return false;
}

// Waits ms milliseconds, or less when `end` says so.
void Wait(uint16_t ms, WaitEnd end) {
  CheckControl();
  if (ms == 0) {
    return;
  }
  const uint64_t deadline = WinMonotonicMs() + ms;
  for (uint64_t now = WinMonotonicMs(); now < deadline; now = WinMonotonicMs()) {
    if (WaitOver(end)) {
      return;
    }
    WinWait(static_cast<int>(deadline - now));
  }
}

}  // namespace

void DelayMs(uint16_t ms) {
  Wait(ms, WaitEnd::kTime);
}

void DelayUntilKey(uint16_t ms) {
  Wait(ms, WaitEnd::kKey);
}

bool WaitsCanSleep() {
  return true;
}

void SleepUntilKey(uint16_t ms) {
  Wait(ms, WaitEnd::kKey);
}

void SleepUntilRoom(uint16_t ms) {
  Wait(ms, WaitEnd::kRoom);
}

void IdleSlice() {}
