#include "doorkit/multitasker.h"

// Stand-ins: no multitasker support yet.
void DetectMultitasker() {}
bool DetectDesqview() { return false; }
bool DetectWindowsEnhanced() { return false; }
uint16_t DosVersionCode() { return 0; }
void ReleaseTimeSlice() {}
