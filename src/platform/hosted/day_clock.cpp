/*
 * Adds the monotonic time since the anchor to the anchored time of day, wrapping at midnight.
 */
#include "platform/hosted/day_clock.h"

void DayClockAnchor(DayClock* clock, uint64_t msOfDay, uint64_t monotonicMs) {
  clock->anchored = true;
  clock->anchorMsOfDay = msOfDay % kMsPerDay;
  clock->anchorMonotonicMs = monotonicMs;
  // Matches no real reading, so a result from before this anchor is not reused.
  clock->lastMonotonicMs = UINT64_MAX;
}

TimeOfDay DayClockAt(DayClock* clock, uint64_t monotonicMs) {
  if (monotonicMs == clock->lastMonotonicMs) {
    return clock->last;
  }
  const uint64_t ms = (clock->anchorMsOfDay + (monotonicMs - clock->anchorMonotonicMs)) % kMsPerDay;
  const uint64_t seconds = ms / 1000u;
  // 3661230 ms gives 1 hour, 1 minute, 1 second and 23 hundredths.
  clock->last = {static_cast<uint16_t>(seconds / 3600u), static_cast<uint16_t>(seconds / 60u % 60u),
                 static_cast<uint16_t>(seconds % 60u), static_cast<uint16_t>(ms % 1000u / 10u)};
  clock->lastMonotonicMs = monotonicMs;
  return clock->last;
}
