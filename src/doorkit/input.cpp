#include "doorkit/input.h"

// Stand-ins: key input is not built yet.
uint8_t GetKey() { return 13; }
bool KeyWaiting() { return true; }
void SpinWait(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) {}
