// The console's key records in the console's key form.
#include "platform/win/console_keys.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

namespace {

// Runs hand-made key records through ConsoleKeyBytes and compares the bytes written with those
// listed beside each record. An ordinary key gives one byte, a special key a zero and a second
// byte, and a record that types nothing gives none. A mismatch prints the case's name and the loop
// goes on.
struct KeyCase {
  const char* name;
  ConsoleKey key;
  std::vector<uint8_t> bytes;
};

constexpr uint32_t kLeftAlt = LEFT_ALT_PRESSED;
// Windows reports AltGr as right ALT with left Ctrl. Right ALT alone still acts as ALT: H gives 0,
// 35, while Q with both flags gives '@'.
constexpr uint32_t kAltGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;

TEST(ConsoleKeys, RecordsGiveTheKitsKeys) {
  // The second byte is usually the scan code, as 0x3B is 59 for F1, but F12's 0x58 gives 134, not
  // 88.
  const KeyCase cases[] = {
      {"ALT-C", {true, 'C', 0x2E, 'c', kLeftAlt}, {0, 46}},
      {"ALT-H (right ALT)", {true, 'H', 0x23, 'h', RIGHT_ALT_PRESSED}, {0, 35}},
      {"ALT-C as Wine gives it: no character", {true, 'C', 0, 0, kLeftAlt}, {0, 46}},
      {"AltGr types its character", {true, 'Q', 0x10, '@', kAltGr}, {'@'}},
      {"a letter", {true, 'A', 0x1E, 'a', 0}, {'a'}},
      {"Enter", {true, VK_RETURN, 0x1C, '\r', 0}, {13}},
      {"Backspace", {true, VK_BACK, 0x0E, 8, 0}, {8}},
      {"Escape", {true, VK_ESCAPE, 0x01, 27, 0}, {27}},
      {"Ctrl-C typed as a character", {true, 'C', 0x2E, 3, LEFT_CTRL_PRESSED}, {3}},
      {"F1", {true, VK_F1, 0x3B, 0, 0}, {0, 59}},
      {"F10", {true, VK_F10, 0x44, 0, 0}, {0, 68}},
      {"F12", {true, VK_F12, 0x58, 0, 0}, {0, 134}},
      {"Up", {true, VK_UP, 0x48, 0, ENHANCED_KEY}, {0, 72}},
      {"Delete", {true, VK_DELETE, 0x53, 0, ENHANCED_KEY}, {0, 83}},
      {"Shift-Tab", {true, VK_TAB, 0x0F, 9, SHIFT_PRESSED}, {0, 15}},
      {"a CP437 letter", {true, 0, 0, 0x00E9, 0}, {0x82}},
      {"a box glyph", {true, 0, 0, 0x2588, 0}, {0xDB}},
      {"a character CP437 lacks", {true, 0, 0, 0x20AC, 0}, {}},
      {"a release", {false, 'A', 0x1E, 'a', 0}, {}},
      {"a lone modifier", {true, VK_SHIFT, 0x2A, 0, SHIFT_PRESSED}, {}},
  };
  for (const KeyCase& c : cases) {
    // No case expects 0xEE, so a byte counted in n but never written fails the comparison.
    uint8_t out[2] = {0xEE, 0xEE};
    const int n = ConsoleKeyBytes(c.key, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.bytes) << c.name;
  }
}

}  // namespace
