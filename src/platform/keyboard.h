// The local keyboard and speaker, as a backend gives them to the console.
// Keys are bytes; an extended key is 0 followed by its PC scan code.
#pragma once
#include <stdint.h>

bool KeyboardAvailable();
// The next key; call only after KeyboardAvailable or KeyboardWait said true.
uint8_t KeyboardRead();
// Blocks until a key is available; false when the keyboard has ended (no
// more keys will ever come).
bool KeyboardWait();

void SpeakerTone(uint16_t hz);
void SpeakerOff();
// The console's bell (character 7 written to the console).
void SpeakerBell();
