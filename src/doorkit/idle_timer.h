// The inactivity limit: the caller's idle time, counted across midnight.
#pragma once
#include <stdint.h>

void ResetIdleTimer();
int32_t IdleSeconds();
// Ends the process (exit code 0) once the caller has been idle for the limit.
void CheckInactivity();
// Milliseconds until the idle time reaches the limit (at least 10).
int32_t MsUntilIdleLimit();
