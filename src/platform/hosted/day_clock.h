// The time of day a hosted program gives the core: the local time read once,
// then advanced by a monotonic clock. Every duration the door takes from it
// (idle time, minutes used and left) is therefore real time whatever the wall
// clock does meanwhile (daylight saving time, a correction by a time
// server), and a run across midnight still wraps there as the door's
// midnight rule expects.
#pragma once
#include <stdint.h>

#include "platform/clock.h"

inline constexpr uint64_t kMsPerDay = uint64_t{24} * 3600u * 1000u;

struct DayClock {
  bool anchored;
  uint64_t anchorMsOfDay;  // the local time at the anchor, in ms of the day
  uint64_t anchorMonotonicMs;
  uint64_t lastMonotonicMs;  // the last reading worked out, and its result
  TimeOfDay last;
};

// Anchors the clock: msOfDay (below kMsPerDay) was the local time when the
// monotonic clock read monotonicMs.
void DayClockAnchor(DayClock* clock, uint64_t msOfDay, uint64_t monotonicMs);
// The time of day at monotonicMs (not before the anchor). The kit asks
// several times a turn, mostly within one tick: the divisions are done once
// a tick.
TimeOfDay DayClockAt(DayClock* clock, uint64_t monotonicMs);
