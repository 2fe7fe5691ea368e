// Keys from the sysop's terminal (or a pipe standing for it), decoded into
// the console's key form and queued for the keyboard service. The waits read
// the terminal into the queue; the keyboard takes keys out of it.
#pragma once
#include <stdint.h>

// The descriptor to poll for keys; -1 when there is none, the keyboard has
// ended or the queue has no room.
int KeysPollFd();
// The descriptor became readable (or reported an error or hang-up).
void KeysReadable();
// Milliseconds until a held sequence counts as finished (-1: none held).
int KeysPauseMs();
// Releases a held sequence once its pause has passed.
void KeysCheckPause();
// Keys waiting in the queue; the next one (0 when none).
uint16_t KeysQueued();
uint8_t KeysTake();
// The keyboard has ended: no descriptor and nothing held.
bool KeysEnded();
