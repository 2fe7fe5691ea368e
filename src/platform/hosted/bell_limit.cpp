/*
 * Limits bells with a ring of allowed times: after 0, 100, 200 and 300 ms, 999 is refused and 1000
 * rings.
 */
#include "platform/hosted/bell_limit.h"

bool BellAllowed(BellLimit* limit, uint64_t nowMs) {
  if (limit->rung >= kBellsPerSecond && nowMs - limit->times[limit->next] < 1000) {
    return false;
  }
  limit->times[limit->next] = nowMs;
  limit->next = (limit->next + 1) % kBellsPerSecond;
  if (limit->rung < kBellsPerSecond) {
    ++limit->rung;
  }
  return true;
}
