// Waiting for a key from either side, with the supervision of the wait.
#pragma once
#include <stdint.h>

// Blocks until a key from the caller or the local keyboard; ends the process
// on carrier loss, time up or inactivity. ALT-C opens the chat inside the
// wait, which goes on after it.
uint8_t GetKey();
// True when a key waits on either side; takes nothing. In remote mode a lost
// carrier also counts, so that the next GetKey ends the door.
bool KeyWaiting();
// Turns a spinner at (column,row) until a key waits; a step's pause ends as
// soon as the key comes. The idle limit counts from the start of the wait.
void SpinWait(uint8_t column, uint8_t row, uint8_t fore, uint8_t back, uint8_t delayMs);
