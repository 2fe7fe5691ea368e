// Finding a multitasker once, and giving time slices back to it.
#pragma once
#include <stdint.h>

// Sets DoorState.MultitaskerKind: DESQview first, then Windows in enhanced
// mode or OS/2 (both take slices the same way), else none.
void DetectMultitasker();
bool DetectDesqview();
bool DetectWindowsEnhanced();
// DOS version as major/10 (high byte) and minor; OS/2 gives 256 or more.
uint16_t DosVersionCode();
// Gives the rest of this time slice away. Under DESQview INT 15h 1000h, under
// Windows or OS/2 INT 2Fh 1680h; with neither the platform's IdleSlice, which
// returns at once (on Linux GetKey sleeps between its turns instead).
void ReleaseTimeSlice();
