/*
 * Builds, cuts, searches and converts length-counted strings of at most 255 bytes. Positions count
 * from 1, and a search that finds nothing gives 0. StrCopy and StrDelete pass their range through
 * ClipSpan, so a caller may name a span that lies partly or wholly outside the string. Text too
 * long for a string is cut without a report. StrToLong and StrToInt both rest on StrToNumber.
 */
#include "util/text_utils.h"

namespace {

constexpr uint8_t kBlank = 32;

// Narrows pos/count to the part that lies inside a string of length len.
// False when nothing of it does. Written so that no sum can overflow.
bool ClipSpan(int len, int* pos, int* count) {
  if (*count <= 0 || *pos > len) {
    return false;
  }
  // With len 5, pos -1 and count 4 cover positions -1 to 2; 1 and 2 remain, so count becomes 4 - 1
  // - 1 = 2 and pos 1.
  if (*pos < 1) {
    // pos < 1 and count > 0, so this sum stays in range.
    if (*count + *pos <= 1) {
      return false;
    }
    *count = *count + *pos - 1;
    *pos = 1;
  }
  if (*count > len - *pos + 1) {
    *count = len - *pos + 1;
  }
  return true;
}

size_t CLength(const char* cstr) {
  size_t n = 0;
  if (cstr == nullptr) {
    return 0;
  }
  while (cstr[n] != 0) {
    ++n;
  }
  return n;
}

// Digits come out lowest first and are appended in reverse. Five places hold the largest value,
// 65535, and the do loop gives 0 its one digit.
Str255 DigitsOf(uint16_t value, bool minus) {
  uint8_t digits[5];
  int n = 0;
  do {
    digits[n++] = static_cast<uint8_t>('0' + value % 10);
    value = static_cast<uint16_t>(value / 10);
  } while (value != 0);
  Str255 out{};
  if (minus) {
    StrAppendChar(out, '-');
  }
  while (n > 0) {
    StrAppendChar(out, digits[--n]);
  }
  return out;
}

int HexDigit(uint8_t ch) {
  if (ch >= '0' && ch <= '9') {
    return ch - '0';
  }
  if (ch >= 'A' && ch <= 'F') {
    return ch - 'A' + 10;
  }
  if (ch >= 'a' && ch <= 'f') {
    return ch - 'a' + 10;
  }
  return -1;
}

}  // namespace

// Answers 0 outside the string, which lets StrToNumber look past the end without a check of its
// own.
uint8_t StrAt(const Str255& s, int pos) {
  if (pos < 1 || pos > s.len) {
    return 0;
  }
  return s.text[pos - 1];
}

Str255 StrOf(const char* cstr) {
  return StrOfBytes(reinterpret_cast<const uint8_t*>(cstr), CLength(cstr));
}

Str255 StrOfChar(uint8_t ch) {
  Str255 out{};
  out.len = 1;
  out.text[0] = ch;
  return out;
}

// Bytes past 255 are dropped, and null gives an empty string whatever the count.
Str255 StrOfBytes(const uint8_t* bytes, size_t count) {
  Str255 out{};
  if (bytes == nullptr) {
    return out;
  }
  if (count > static_cast<size_t>(kStr255Max)) {
    count = kStr255Max;
  }
  for (size_t i = 0; i < count; ++i) {
    out.text[i] = bytes[i];
  }
  out.len = static_cast<uint8_t>(count);
  return out;
}

void StrAppend(Str255& s, const Str255& tail) {
  for (int i = 0; i < tail.len && s.len < kStr255Max; ++i) {
    s.text[s.len++] = tail.text[i];
  }
}

void StrAppend(Str255& s, const char* tail) {
  if (tail == nullptr) {
    return;
  }
  for (size_t i = 0; tail[i] != 0 && s.len < kStr255Max; ++i) {
    s.text[s.len++] = static_cast<uint8_t>(tail[i]);
  }
}

void StrAppendChar(Str255& s, uint8_t ch) {
  if (s.len < kStr255Max) {
    s.text[s.len++] = ch;
  }
}

bool StrEqual(const Str255& a, const Str255& b) {
  if (a.len != b.len) {
    return false;
  }
  for (int i = 0; i < a.len; ++i) {
    if (a.text[i] != b.text[i]) {
      return false;
    }
  }
  return true;
}

bool StrEqual(const Str255& a, const char* b) {
  // Compared in full: a literal longer than 255 characters equals no Str255.
  if (CLength(b) != a.len) {
    return false;
  }
  for (int i = 0; i < a.len; ++i) {
    if (a.text[i] != static_cast<uint8_t>(b[i])) {
      return false;
    }
  }
  return true;
}

Str255 StrCopy(const Str255& s, int pos, int count) {
  Str255 out{};
  if (!ClipSpan(s.len, &pos, &count)) {
    return out;
  }
  for (int i = 0; i < count; ++i) {
    out.text[i] = s.text[pos - 1 + i];
  }
  out.len = static_cast<uint8_t>(count);
  return out;
}

void StrDelete(Str255& s, int pos, int count) {
  if (!ClipSpan(s.len, &pos, &count)) {
    return;
  }
  // Closes the gap front to back, so each byte is read before it is overwritten: ABCDE with 2
  // removed at position 2 becomes ADE.
  for (int i = pos - 1; i + count < s.len; ++i) {
    s.text[i] = s.text[i + count];
  }
  s.len = static_cast<uint8_t>(s.len - count);
}

int StrPos(uint8_t ch, const Str255& s) {
  for (int i = 0; i < s.len; ++i) {
    if (s.text[i] == ch) {
      return i + 1;
    }
  }
  return 0;
}

int StrPos(const char* sub, const Str255& s) {
  size_t n = CLength(sub);
  if (n == 0 || n > s.len) {
    return 0;
  }
  for (size_t start = 0; start + n <= s.len; ++start) {
    size_t k = 0;
    while (k < n && s.text[start + k] == static_cast<uint8_t>(sub[k])) {
      ++k;
    }
    if (k == n) {
      return static_cast<int>(start) + 1;
    }
  }
  return 0;
}

// Takes the next field off the front of s: A;B;C split at the semicolon returns A and leaves B;C.
// Without the separator the whole string is returned and s becomes empty.
Str255 SplitAt(uint8_t ch, Str255& s) {
  int p = StrPos(ch, s);
  if (p == 0) {
    Str255 all = s;
    s.len = 0;
    return all;
  }
  Str255 head = StrCopy(s, 1, p - 1);
  StrDelete(s, 1, p);
  return head;
}

Str255 TrimLeft(const Str255& s) {
  int first = 1;
  while (first <= s.len && s.text[first - 1] == kBlank) {
    ++first;
  }
  // For an all-blank string first is len + 1, and StrCopy returns an empty string.
  return StrCopy(s, first, s.len - first + 1);
}

Str255 TrimRight(const Str255& s) {
  Str255 out = s;
  while (out.len > 0 && out.text[out.len - 1] == kBlank) {
    --out.len;
  }
  return out;
}

Str255 TrimBoth(const Str255& s) {
  return TrimRight(TrimLeft(s));
}

// Takes three off the length for each bar: 10 bytes with one bar give 7.
uint8_t VisibleLength(const Str255& s) {
  uint8_t n = s.len;
  for (int i = 0; i < s.len; ++i) {
    if (s.text[i] == '|') {
      n = static_cast<uint8_t>(n - 3);
    }
  }
  return n;
}

Str255 UpperStr(const Str255& s) {
  Str255 out = s;
  for (int i = 0; i < out.len; ++i) {
    if (out.text[i] >= 'a' && out.text[i] <= 'z') {
      out.text[i] = static_cast<uint8_t>(out.text[i] - 32);
    }
  }
  return out;
}

Str255 CentreText(const Str255& s) {
  // Half the visible length is taken from 40: 10 characters get 35 blanks, and from 80 on the text
  // is returned unchanged.
  int blanks = 40 - VisibleLength(s) / 2;
  if (blanks < 1) {
    return s;
  }
  Str255 out{};
  for (int i = 0; i < blanks; ++i) {
    StrAppendChar(out, kBlank);
  }
  StrAppend(out, s);
  return out;
}

Str255 IntToStr(int16_t value) {
  if (value < 0) {
    // Through 32 bits so that -32768 has a magnitude.
    return DigitsOf(static_cast<uint16_t>(-static_cast<int32_t>(value)), true);
  }
  return DigitsOf(static_cast<uint16_t>(value), false);
}

Str255 WordToStr(uint16_t value) {
  return DigitsOf(value, false);
}

// Leading blanks, one sign and a $ for hex are accepted; after them every character must be a
// digit, so a trailing blank fails. value may be null, and holds 0 after a failure.
bool StrToNumber(const Str255& s, int32_t* value) {
  if (value != nullptr) {
    *value = 0;
  }
  int i = 1;
  while (i <= s.len && StrAt(s, i) == kBlank) {
    ++i;
  }
  bool minus = false;
  if (StrAt(s, i) == '+' || StrAt(s, i) == '-') {
    minus = StrAt(s, i) == '-';
    ++i;
  }
  // Magnitudes are kept in 32 bits unsigned; every step checks for overflow first.
  uint32_t magnitude = 0;
  int digits = 0;
  if (StrAt(s, i) == '$') {
    ++i;
    for (; i <= s.len; ++i, ++digits) {
      int d = HexDigit(StrAt(s, i));
      if (d < 0) {
        return false;
      }
      // Beyond 28 bits in use, the shift by four would lose the top digit.
      if (magnitude > 0x0FFFFFFFu) {
        return false;
      }
      magnitude = (magnitude << 4) | static_cast<uint32_t>(d);
    }
  } else {
    const uint32_t limit = minus ? 0x80000000u : 0x7FFFFFFFu;
    for (; i <= s.len; ++i, ++digits) {
      uint8_t ch = StrAt(s, i);
      if (ch < '0' || ch > '9') {
        return false;
      }
      uint32_t d = static_cast<uint32_t>(ch - '0');
      // Tested before multiplying: without a minus, 214748364 may still take a 7 but not an 8;
      // with one the limit is one higher and the 8 fits.
      if (magnitude > (limit - d) / 10) {
        return false;
      }
      magnitude = magnitude * 10 + d;
    }
  }
  if (digits == 0) {
    return false;
  }
  // A hex value of 32 bits is its bit pattern: $FFFFFFFF is -1, and minus negates it.
  uint32_t bits = minus ? 0u - magnitude : magnitude;
  if (value != nullptr) {
    *value = static_cast<int32_t>(bits);
  }
  return true;
}

int32_t StrToLong(const Str255& s) {
  int32_t value = 0;
  // The result can be ignored, as text that is no number leaves 0.
  StrToNumber(s, &value);
  return value;
}

// Keeps the low 16 bits: 40000 becomes -25536.
int16_t StrToInt(const Str255& s) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(StrToLong(s)) & 0xFFFFu));
}
