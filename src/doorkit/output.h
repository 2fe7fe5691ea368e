// Dual output: every text, colour, cursor move and clear goes to the caller
// (unless in local mode) and to the local screen alike.
#pragma once
#include <stdint.h>

#include "util/text_utils.h"

void SendRaw(const Str255& s);
// s (at most 253 characters) and CR LF to the caller; a line end locally.
void SendLine(const Str255& s);
void NewLine();
// Writes s acting on pipe codes: |01-|15 foreground, |16-|23 background, |CR line end.
void PipeWrite(const Str255& s);
void PipeWriteLn(const Str255& s);
void SetFore(uint8_t colour);
void SetBack(uint8_t colour);
void SetColours(uint8_t fore, uint8_t back);
void MoveCursor(uint8_t column, uint8_t row);
void ClearScreen();
void ClearToEol();
