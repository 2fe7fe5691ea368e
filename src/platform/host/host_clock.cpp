// The clock services on Linux: the time of day, and the delays as waits of
// the event loop. A time slice waits nowhere: GetKey sleeps in SleepUntilKey.
#include <time.h>

#include "platform/clock.h"
#include "platform/host/caller_line.h"
#include "platform/host/event_loop.h"
#include "platform/host/monotonic_clock.h"
#include "platform/host/signals.h"
#include "platform/hosted/day_clock.h"
#include "platform/keyboard.h"

// The time of day (platform/hosted/day_clock.h): the local time read once,
// at the first call, then advanced by the program's one clock (MonotonicMs),
// the same the waits and the line's limits count by.
TimeOfDay GetTimeOfDay() {
  static DayClock day = {};
  const uint64_t monoMs = MonotonicMs();
  if (!day.anchored) {
    struct timespec wall;
    struct tm local;
    clock_gettime(CLOCK_REALTIME, &wall);
    if (localtime_r(&wall.tv_sec, &local) == nullptr) {
      return {0, 0, 0, 0};
    }
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second
    const int32_t secondOfDay = (local.tm_hour * 60 + local.tm_min) * 60 + second;
    DayClockAnchor(
        &day,
        static_cast<uint64_t>(secondOfDay) * 1000u + static_cast<uint64_t>(wall.tv_nsec) / 1000000u,
        monoMs);
  }
  return DayClockAt(&day, monoMs);
}

namespace {

// What ends a wait before its time besides a signal.
enum class WaitEnd : uint8_t {
  kTime,  // only the time
  kKey,   // a key from the caller's line (or the line gone) or the sysop's keyboard
  kRoom,  // room on the caller's line (or the line gone) or a key from the sysop's keyboard
};

bool WaitOver(WaitEnd end) {
  LineDriver& line = CallerLine();
  switch (end) {
    case WaitEnd::kKey:
      return (LineInUse() && line.InputWaitingOrGone()) || KeyboardAvailable();
    case WaitEnd::kRoom:
      // The caller's own keys wait unread in the line meanwhile: they do
      // not end this wait, or it would spin. The output is written first:
      // the room it makes ends the wait.
      if (!LineInUse()) {
        return true;
      }
      line.Flush();
      return line.OutputRoom() || !line.Carrier() || KeyboardAvailable();
    case WaitEnd::kTime:
      return false;
  }
  return false;
}

// Waits ms milliseconds, or less when `end` says so; every turn is one wait
// of the event loop.
void Wait(uint16_t ms, WaitEnd end) {
  CheckSignals();
  if (ms == 0) {
    return;
  }
  uint64_t now = MonotonicMs();
  const uint64_t deadline = now + ms;
  bool skipLineInput = false;
  for (;; now = MonotonicMs()) {
    if (now >= deadline || WaitOver(end)) {
      return;
    }
    if (EventLoopWait(static_cast<int>(deadline - now), skipLineInput)) {
      skipLineInput = true;
    }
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

// GetKey sleeps in SleepUntilKey; the spinner in its own pause.
void IdleSlice() {}
