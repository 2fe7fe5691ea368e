// The console's key records in the console's key form: plain bytes (CP437),
// and extended keys as 0 followed by their PC scan code: ALT with a letter
// (ALT-C 46, ALT-H 35), F1-F12, the cursor and editing keys, Shift-Tab. A
// pure function of the record's fields, so it is tested without a console.
#pragma once
#include <stdint.h>

struct ConsoleKey {
  bool keyDown;
  uint16_t virtualKey;   // VK_ code
  uint16_t scanCode;     // the keyboard's make code
  uint16_t unicodeChar;  // 0 when the key types nothing
  uint32_t controlKeys;  // the record's dwControlKeyState
};

// Writes the bytes of one press of key to out (room for 2) and returns their
// number: 0 for releases, lone modifiers and characters CP437 lacks.
int ConsoleKeyBytes(const ConsoleKey& key, uint8_t* out);
// The CP437 byte of a Unicode character; false when CP437 has none.
bool Cp437OfUnicode(uint16_t unicode, uint8_t* ch);
