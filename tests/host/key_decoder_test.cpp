/*
 * Checks the decoder that turns a terminal's raw bytes into console keys, where an extended key is
 * a 0 followed by a scan code. A decoder is reset, then fed one byte at a time; each call hands
 * back the keys it finished, possibly none, and a pause call settles what is still held. A table
 * pins inputs to their keys, a second test watches the held state between bytes, and a long
 * pseudo-random stream checks what must hold for arbitrary input.
 */
#include "platform/hosted/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace {

// Feeds bytes one at a time (so every sequence arrives split), then the
// pause when asked; returns the keys.
std::string Decode(const std::string& bytes, bool pauseAfter) {
  // Each call fills out from its start, so its n bytes are saved before the next call; the length
  // is passed because a key may contain a 0.
  KeyDecoder d;
  KeyDecoderReset(&d);
  std::string keys;
  uint8_t out[kKeyDecodeMaxOut];
  for (char c : bytes) {
    const size_t n = KeyDecodeByte(&d, static_cast<uint8_t>(c), out);
    keys.append(reinterpret_cast<char*>(out), n);
  }
  // Without the pause, bytes still held are missing from the result, so a row with pause false
  // also shows that its key needed no wait.
  if (pauseAfter) {
    const size_t n = KeyDecodePause(&d, out);
    keys.append(reinterpret_cast<char*>(out), n);
  }
  return keys;
}

// The 0 is built by count because a string made from the bare literal would be empty. Ext(72), the
// Up key, is the two bytes 0 and 72.
std::string Ext(uint8_t scan) {
  return std::string(1, '\0') + static_cast<char>(scan);
}

struct KeyCase {
  const char* what;
  std::string bytes;
  bool pause;
  std::string keys;
};

// 0xE3 is 'c' with the top bit set but also the lead of a three-byte UTF-8 character, so it is
// held: a pause makes it ALT-C, while 0x81 0x82 complete a character, dropped here for want of a
// glyph. An x cannot continue 0xE8, so ALT-H and x both come out without a pause. Some literals
// are split after \x1b because the hex escape would otherwise take in the c or the 1.
TEST(KeyDecoder, EveryKeyFormGivesTheConsoleKey) {
  const KeyCase cases[] = {
      {"letters", "ab", false, "ab"},
      {"Enter as CR", "\r", false, "\r"},
      {"Enter as LF from a pipe", "\n", false, "\r"},
      {"CR LF is one Enter", "\r\n", false, "\r"},
      {"two LFs are two Enters", "\n\n", false, "\r\r"},
      {"Backspace as DEL", "\x7f", false, "\x08"},
      {"Backspace as BS", "\x08", false, "\x08"},
      {"a typed NUL is dropped", std::string("\0a", 2), false, "a"},
      {"ALT-C as ESC c",
       "\x1b"
       "c",
       false, Ext(46)},
      {"ALT-C with shift",
       "\x1b"
       "C",
       false, Ext(46)},
      {"ALT-H as ESC h", "\x1bh", false, Ext(35)},
      {"ALT-C as meta byte", "\xe3", true, Ext(46)},
      {"ALT-H as meta byte then a key", "\xe8x", false, Ext(35) + "x"},
      {"lone ESC after the pause", "\x1b", true, "\x1b"},
      {"two ESCs", "\x1b\x1b", true, "\x1b\x1b"},
      {"ESC then a digit",
       "\x1b"
       "1",
       false,
       "\x1b"
       "1"},
      {"F1 xterm", "\x1bOP", false, Ext(59)},
      {"F4 xterm", "\x1bOS", false, Ext(62)},
      {"F1 Linux console", "\x1b[[A", false, Ext(59)},
      {"F1 rxvt", "\x1b[11~", false, Ext(59)},
      {"F5", "\x1b[15~", false, Ext(63)},
      {"F6", "\x1b[17~", false, Ext(64)},
      {"F10", "\x1b[21~", false, Ext(68)},
      {"Up", "\x1b[A", false, Ext(72)},
      {"Down", "\x1b[B", false, Ext(80)},
      {"Right", "\x1b[C", false, Ext(77)},
      {"Left", "\x1b[D", false, Ext(75)},
      {"Up in application mode", "\x1bOA", false, Ext(72)},
      {"Up with Ctrl", "\x1b[1;5A", false, Ext(72)},
      {"Home", "\x1b[H", false, Ext(71)},
      {"Home as 1~", "\x1b[1~", false, Ext(71)},
      {"End", "\x1b[F", false, Ext(79)},
      {"End as 4~", "\x1b[4~", false, Ext(79)},
      {"PgUp", "\x1b[5~", false, Ext(73)},
      {"PgDn", "\x1b[6~", false, Ext(81)},
      {"Ins", "\x1b[2~", false, Ext(82)},
      {"Del", "\x1b[3~", false, Ext(83)},
      {"Del with Ctrl", "\x1b[3;5~", false, Ext(83)},
      {"an unknown sequence is dropped whole", "\x1b[200~x", false, "x"},
      {"a control byte cuts a sequence off", "\x1b[1\r", false, "\r"},
      {"ESC [ alone is given as typed", "\x1b[", true, "\x1b["},
      {"ESC O alone is ALT-O", "\x1bO", true, Ext(24)},
      {"UTF-8 e-acute is its CP437 byte", "\xc3\xa9", false, "\x82"},
      {"UTF-8 box corner", "\xe2\x95\x94", false, "\xc9"},
      {"UTF-8 without a CP437 glyph is dropped", "\xe2\x82\xac", false, ""},
      {"UTF-8 of a control-range glyph is dropped", "\xe2\x98\xba", false, ""},
      {"meta C lead of a UTF-8 character", "\xe3\x81\x82", false, ""},
      {"a lone lead byte is given as typed", "\xc3", true, "\xc3"},
      {"a stray continuation byte is given as typed", "\x82", false, "\x82"},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(Decode(c.bytes, c.pause), c.keys) << c.what;
  }
}

TEST(KeyDecoder, HoldsAnUnfinishedSequenceUntilItEndsOrThePause) {
  KeyDecoder d;
  KeyDecoderReset(&d);
  uint8_t out[kKeyDecodeMaxOut];
  EXPECT_EQ(KeyDecodeByte(&d, 0x1b, out), 0u);
  EXPECT_TRUE(KeyDecoderPending(&d));
  EXPECT_EQ(KeyDecodeByte(&d, '[', out), 0u);
  EXPECT_TRUE(KeyDecoderPending(&d));
  ASSERT_EQ(KeyDecodeByte(&d, 'B', out), 2u);
  EXPECT_EQ(out[1], 80);
  EXPECT_FALSE(KeyDecoderPending(&d));
  EXPECT_EQ(KeyDecodePause(&d, out), 0u);  // nothing held: the pause gives nothing
}

// Whatever a terminal or a pipe sends, every 0 the door reads is followed by
// a scan code the decoder knows, and no call gives more than the room.
TEST(KeyDecoder, ArbitraryBytesNeverGiveADanglingExtendedKey) {
  // A scan code newly taught to the decoder belongs here too, or the stream below can fail on it.
  const std::set<uint8_t> scans = {15, 16, 17, 18, 19, 20, 21, 22, 23,  24, 25, 30, 31,
                                   32, 33, 34, 35, 36, 37, 38, 44, 45,  46, 47, 48, 49,
                                   50, 59, 60, 61, 62, 63, 64, 65, 66,  67, 68, 71, 72,
                                   73, 75, 77, 79, 80, 81, 82, 83, 133, 134};
  KeyDecoder d;
  KeyDecoderReset(&d);
  // The fixed seed gives the same stream on each run, so a failure can be repeated.
  uint32_t seed = 12345;
  std::string keys;
  uint8_t out[kKeyDecodeMaxOut];
  for (int i = 0; i < 200000; ++i) {
    seed = seed * 1103515245u + 12345u;
    // Mostly bytes that start or continue sequences, so deep states are hit.
    const char* alphabet = "\x1b[O;0123~ABCDHFPSZ\xe3\xe8\xc3\x82\xa9\r\n\x7f";
    // About one draw in four is an arbitrary byte. The 26 is the length of alphabet without its
    // closing NUL and must change with it.
    const uint8_t b = (seed >> 16) % 4 == 0 ? static_cast<uint8_t>(seed >> 8)
                                            : static_cast<uint8_t>(alphabet[(seed >> 8) % 26]);
    size_t n = KeyDecodeByte(&d, b, out);
    ASSERT_LE(n, kKeyDecodeMaxOut);
    keys.append(reinterpret_cast<char*>(out), n);
    if ((seed >> 20) % 7 == 0) {
      n = KeyDecodePause(&d, out);
      ASSERT_LE(n, kKeyDecodeMaxOut);
      keys.append(reinterpret_cast<char*>(out), n);
    }
  }
  // Walks key by key: the scan code after a 0 is stepped over so that it is not taken for a key
  // itself. A 0 at the very end, or one followed by another 0, fails.
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == '\0') {
      ASSERT_LT(i + 1, keys.size());
      EXPECT_TRUE(scans.count(static_cast<uint8_t>(keys[i + 1])) == 1)
          << "scan " << static_cast<int>(static_cast<uint8_t>(keys[i + 1]));
      ++i;
    }
  }
}

}  // namespace
