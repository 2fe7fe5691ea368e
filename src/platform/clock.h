// Time of day and waiting.
#pragma once
#include <stdint.h>

struct TimeOfDay {
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t hundredths;
};

TimeOfDay GetTimeOfDay();
// Waits ms milliseconds (0: returns at once).
void DelayMs(uint16_t ms);
// Waits ms milliseconds, or less: returns once a key may be waiting from the
// caller's line or the keyboard, or the line is gone (the caller tests
// which). Plain DOS waits the whole time.
void DelayUntilKey(uint16_t ms);
// Gives the processor away when no multitasker takes the time slice: the
// backend waits until input may have arrived or a short while has passed.
// Plain DOS and the simulated PC return at once.
void IdleSlice();
