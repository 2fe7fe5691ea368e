#include "util/text_utils.h"

// Stand-ins: the text operations are not built yet.
uint8_t StrAt(const Str255&, int) { return 0; }
Str255 StrOf(const char*) { return Str255{}; }
Str255 StrOfChar(uint8_t) { return Str255{}; }
Str255 StrOfBytes(const uint8_t*, size_t) { return Str255{}; }
void StrAppend(Str255&, const Str255&) {}
void StrAppend(Str255&, const char*) {}
void StrAppendChar(Str255&, uint8_t) {}
bool StrEqual(const Str255&, const Str255&) { return false; }
bool StrEqual(const Str255&, const char*) { return false; }
Str255 StrCopy(const Str255&, int, int) { return Str255{}; }
void StrDelete(Str255&, int, int) {}
int StrPos(uint8_t, const Str255&) { return 0; }
int StrPos(const char*, const Str255&) { return 0; }
Str255 SplitAt(uint8_t, Str255&) { return Str255{}; }
Str255 TrimLeft(const Str255& s) { return s; }
Str255 TrimRight(const Str255& s) { return s; }
Str255 TrimBoth(const Str255& s) { return s; }
uint8_t VisibleLength(const Str255&) { return 0; }
Str255 UpperStr(const Str255& s) { return s; }
Str255 CentreText(const Str255& s) { return s; }
Str255 IntToStr(int16_t) { return Str255{}; }
Str255 WordToStr(uint16_t) { return Str255{}; }
bool StrToNumber(const Str255&, int32_t* value) { *value = 0; return false; }
int32_t StrToLong(const Str255&) { return 0; }
int16_t StrToInt(const Str255&) { return 0; }
bool FileExists(const Str255&) { return false; }
