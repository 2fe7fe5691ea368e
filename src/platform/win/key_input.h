// Keys from the console window, in the console's key form, queued for the
// keyboard service. The one wait reads the console's records into the
// queue when its input handle is signalled; the keyboard takes them out.
#pragma once
#include <stdint.h>
#include <windows.h>

// The handle to wait on for keys (nullptr: none, or the queue is full).
HANDLE KeysWaitHandle();
// The handle was signalled: reads what records wait, without waiting.
void KeysReadable();
uint16_t KeysQueued();
uint8_t KeysTake();
// No console to read keys from: no key will ever come.
bool KeysEnded();
