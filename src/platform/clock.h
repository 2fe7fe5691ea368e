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
// Gives the processor away when no multitasker takes the time slice: the
// backend waits until input may have arrived or a short while has passed.
// Plain DOS and the simulated PC return at once.
void IdleSlice();
