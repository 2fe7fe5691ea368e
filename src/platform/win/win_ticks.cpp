/*
 * Measures durations by the 64-bit count of milliseconds since system start.
 */
#include "platform/win/win_ticks.h"

#include <windows.h>

uint64_t WinMonotonicMs() {
  return GetTickCount64();
}
