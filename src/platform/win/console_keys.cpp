/*
 * Turns one console key record into the bytes the door reads, keeping no state between calls.
 * ConsoleKeyBytes tests the combinations first, then keys without a character through
 * ExtendedScan, and passes what is left to Cp437OfUnicode. The byte count it returns tells the
 * caller how much of out is filled.
 */
#include "platform/win/console_keys.h"

#include <windows.h>

#include "platform/hosted/pc_keys.h"
#include "util/cp437.h"

namespace {

// The scan code of a key that types nothing (0: not one the door knows).
uint8_t ExtendedScan(uint16_t virtualKey) {
  // F1 to F10 have consecutive scan codes, so VK_F3 gives kScanF1 + 2; F11 and F12 lie outside
  // that run.
  if (virtualKey >= VK_F1 && virtualKey <= VK_F10) {
    return static_cast<uint8_t>(kScanF1 + (virtualKey - VK_F1));
  }
  switch (virtualKey) {
    case VK_F11:
      return kScanF11;
    case VK_F12:
      return kScanF12;
    case VK_HOME:
      return kScanHome;
    case VK_UP:
      return kScanUp;
    case VK_PRIOR:
      return kScanPgUp;
    case VK_LEFT:
      return kScanLeft;
    case VK_RIGHT:
      return kScanRight;
    case VK_END:
      return kScanEnd;
    case VK_DOWN:
      return kScanDown;
    case VK_NEXT:
      return kScanPgDn;
    case VK_INSERT:
      return kScanIns;
    case VK_DELETE:
      return kScanDel;
    default:
      return 0;
  }
}

int Extended(uint8_t scan, uint8_t* out) {
  out[0] = 0;
  out[1] = scan;
  return 2;
}

}  // namespace

bool Cp437OfUnicode(uint16_t unicode, uint8_t* ch) {
  if (unicode < 0x80) {
    *ch = static_cast<uint8_t>(unicode);  // ASCII, control characters included
    return true;
  }
  // Searches the upper half upwards: U+00E9 stops at 0x82. Without a match ch stays unwritten.
  for (int c = 0x80; c <= 0xFF; ++c) {
    if (Cp437ToUnicode(static_cast<uint8_t>(c)) == unicode) {
      *ch = static_cast<uint8_t>(c);
      return true;
    }
  }
  return false;
}

int ConsoleKeyBytes(const ConsoleKey& key, uint8_t* out) {
  if (!key.keyDown) {
    return 0;
  }
  const bool alt = (key.controlKeys & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  const bool ctrl = (key.controlKeys & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  const bool shift = (key.controlKeys & SHIFT_PRESSED) != 0;
  // ALT with a letter is the PC's ALT key; right ALT with CTRL is AltGr,
  // which types a character.
  if (alt && !ctrl && key.virtualKey >= 'A' && key.virtualKey <= 'Z') {
    return Extended(kLetterScan[key.virtualKey - 'A'], out);
  }
  // Must come before the character test: Tab carries character 9 even with Shift and would go out
  // as a plain Tab.
  if (key.virtualKey == VK_TAB && shift) {
    return Extended(kScanShiftTab, out);
  }
  // Modifiers are ignored from here, so Ctrl-Left gives the same two bytes as Left.
  if (key.unicodeChar == 0) {
    const uint8_t scan = ExtendedScan(key.virtualKey);
    return scan != 0 ? Extended(scan, out) : 0;
  }
  return Cp437OfUnicode(key.unicodeChar, out) ? 1 : 0;
}
