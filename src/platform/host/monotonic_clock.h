// The one clock every wait and time limit of the Linux program measures by.
#pragma once
#include <stdint.h>

// Milliseconds of the monotonic clock: never set back, not even by the sysop.
uint64_t MonotonicMs();
