// Counted strings (Str255) and the text operations the door and its kit share.
#pragma once
#include <stddef.h>
#include <stdint.h>

// A length byte and up to 255 CP437 characters. Positions count from 1.
// Every operation that would grow a string past kStr255Max cuts it there.
inline constexpr int kStr255Max = 255;

struct Str255 {
  uint8_t len;
  uint8_t text[kStr255Max];
};

// Character at 1-based position pos; 0 when pos is outside 1..len.
uint8_t StrAt(const Str255& s, int pos);

// The string of a C literal (cut at 255 characters).
Str255 StrOf(const char* cstr);
Str255 StrOfChar(uint8_t ch);
Str255 StrOfBytes(const uint8_t* bytes, size_t count);

// Appending cuts at 255 characters.
void StrAppend(Str255& s, const Str255& tail);
void StrAppend(Str255& s, const char* tail);
void StrAppendChar(Str255& s, uint8_t ch);

bool StrEqual(const Str255& a, const Str255& b);
bool StrEqual(const Str255& a, const char* b);

// count characters from 1-based pos; parts outside the string are left out.
Str255 StrCopy(const Str255& s, int pos, int count);
// Removes count characters from 1-based pos; parts outside the string are ignored.
void StrDelete(Str255& s, int pos, int count);
// 1-based position of the first ch, or of the first occurrence of sub; 0 if none.
int StrPos(uint8_t ch, const Str255& s);
int StrPos(const char* sub, const Str255& s);

// The part of s before the first ch; s keeps what follows that ch.
// Without ch: all of s, and s becomes empty.
Str255 SplitAt(uint8_t ch, Str255& s);
Str255 TrimLeft(const Str255& s);
Str255 TrimRight(const Str255& s);
Str255 TrimBoth(const Str255& s);
// Length less 3 for every '|', modulo 256 ("|" alone gives 254).
uint8_t VisibleLength(const Str255& s);
// a-z to A-Z; every other byte unchanged.
Str255 UpperStr(const Str255& s);
// Leading blanks that centre s on an 80-column line (none when it is 80 wide or wider).
Str255 CentreText(const Str255& s);
Str255 IntToStr(int16_t value);
Str255 WordToStr(uint16_t value);

// The one number rule: leading blanks, optional sign, decimal digits or '$' and
// hex digits, nothing after them. Returns false (and 0) for anything else, a
// decimal value outside the 32-bit signed range or a hex value over 32 bits.
bool StrToNumber(const Str255& s, int32_t* value);
// StrToNumber's value, 0 when the text is no number.
int32_t StrToLong(const Str255& s);
// The low 16 bits of StrToLong, as a signed value ("65535" gives -1).
int16_t StrToInt(const Str255& s);
