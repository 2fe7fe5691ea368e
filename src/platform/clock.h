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
// True where a wait can sleep until input (Linux): GetKey then refreshes on
// every turn and sleeps between turns. False where waiting is polling (DOS,
// and the simulated PC unless a test asks otherwise).
bool WaitsCanSleep();
// Where waits can sleep: sleeps until a key may be waiting, as DelayUntilKey,
// or ms milliseconds have passed. Elsewhere returns at once.
void SleepUntilKey(uint16_t ms);
// Where waits can sleep: sleeps until the caller's line may take output
// again (or is gone), a local key may be waiting, or ms milliseconds have
// passed. Elsewhere returns at once (the kit polls the line's status).
void SleepUntilRoom(uint16_t ms);
// Gives the processor away when no multitasker takes the time slice. Where
// waits sleep, and on plain DOS, there is nothing to do.
void IdleSlice();
