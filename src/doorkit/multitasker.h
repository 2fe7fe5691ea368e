// Finding a multitasker once, and giving time slices back to it.
#pragma once
#include <stdint.h>

void DetectMultitasker();
bool DetectDesqview();
bool DetectWindowsEnhanced();
uint16_t DosVersionCode();
void ReleaseTimeSlice();
