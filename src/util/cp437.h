// CP437, the character set of the page, as Unicode: every one of the 256
// glyphs, the control range included (0 is a blank, 1 a smiling face, ...),
// so a cell is always drawn as a glyph and never acts as a control.
#pragma once
#include <stddef.h>
#include <stdint.h>

uint16_t Cp437ToUnicode(uint8_t ch);
// The glyph of ch as UTF-8 into out (at least 3 bytes); returns the length.
size_t Cp437ToUtf8(uint8_t ch, char* out);
// The byte 80h-FFh whose glyph is u into ch. False when CP437 has no such
// byte: u is not in it, or only as a glyph of the control range (a typed
// smiling face must not become ^A), or is ASCII.
bool Cp437FromUnicode(uint32_t u, uint8_t* ch);
