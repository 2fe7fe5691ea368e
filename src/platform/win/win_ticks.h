// The Windows program's one clock for durations: milliseconds that only go
// forward, whatever the wall clock does.
#pragma once
#include <stdint.h>

uint64_t WinMonotonicMs();
