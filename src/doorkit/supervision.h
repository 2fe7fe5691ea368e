// The supervision of the door's waits: the polling turn of a key wait
// (GetKey's, without the chat it opens) and the turn of a wait for room on
// the caller's line. Both watch the carrier, take the sysop keys and keep
// the status line and the time limit.
#pragma once
#include <stdint.h>

// GetKey without the chat: the held scan code if any; otherwise the idle
// timer restarts and the turns run until a key from the caller or the local
// keyboard. An ALT-C outside a chat ends the wait with *chatAsked set (the
// key is 0); the caller opens the chat.
uint8_t WaitKey(bool* chatAsked);
// The same wait going on after a chat: turns only.
uint8_t KeepWaitingForKey(bool* chatAsked);
// A local key waits (those held during an output wait first) / take one.
bool LocalKeyPressed();
uint8_t ReadLocalKey();
// The turn while the caller's line has no room (DoorState.OutputWaitTurn):
// the carrier, the sysop keys (ALT-H hangs up at once, dropping what the
// caller has not taken; every other key is held for the next key wait), the
// status line and the time limit (time up drops the waiting output, so the
// end does not wait for it); then a sleep until room, a key or the next
// minute where waits can sleep.
void WhileOutputWaits();
// The end on a lost carrier: the hang-up line on the local console only, exit code 0.
[[noreturn]] void EndOnLostCarrier();
