// The local ANSI emulator: shows on the local console what escape sequences in
// text show on the caller's terminal.
#pragma once
#include <stdint.h>

#include "util/text_utils.h"

void AnsiLocalWrite(const Str255& s);
void AnsiLocalChar(uint8_t ch);
// Runs a completed CSI sequence held in DoorState.Ansi.SeqText.
void AnsiLocalCommand(uint8_t final);
