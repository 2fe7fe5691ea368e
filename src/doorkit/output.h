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
// Moves to (column,row) on both sides. With ANSI off it does nothing at all,
// locally too: the caller has no way to move, and both sides stay alike.
void MoveCursor(uint8_t column, uint8_t row);
// With ANSI on: clears the caller's screen (and homes the cursor) and the
// local window, which becomes rows 1-24 again. With ANSI off it clears
// nothing and sends a line end instead, as NewLine does.
void ClearScreen();
// Clears to the end of the line locally; sent to the caller with ANSI on only.
void ClearToEol();
