// Waiting for a key from either side, with the supervision of the wait.
#pragma once
#include <stdint.h>

// Blocks until a key from the caller or the local keyboard; ends the process
// on carrier loss, time up or inactivity.
uint8_t GetKey();
// True when a key waits on either side; takes nothing.
bool KeyWaiting();
// Turns a spinner at (column,row) until a key waits.
void SpinWait(uint8_t column, uint8_t row, uint8_t fore, uint8_t back, uint8_t delayMs);
