// A caller can send BEL as fast as the line carries it (a chat echoes it):
// the sysop's bell rings at most kBellsPerSecond times in any second, so the
// four tones of a start-up error still all ring, and the rest are dropped.
#pragma once
#include <stdint.h>

inline constexpr int kBellsPerSecond = 4;

struct BellLimit {
  uint64_t times[kBellsPerSecond];  // times[next] is the oldest of the last rings
  int next;
  int rung;
};

// True when a bell at nowMs (a monotonic clock) may ring; it then counts.
bool BellAllowed(BellLimit* limit, uint64_t nowMs);
