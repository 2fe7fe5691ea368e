// Arbitrary bytes through the Linux program's key decoder, in arbitrary runs
// with "no byte followed within the pause" between them. Checked at every
// step: no step gives more than the room, every 0 is followed in the same
// step by a scan code the decoder knows, a typed NUL is never given, a
// printable byte typed outside a sequence comes out at once as itself, a
// pause with nothing held gives nothing, after a pause nothing is held, and
// the decoder never gives more than two bytes for each byte it was fed.
//
// Input: runs, each a control byte (bits 0-4 the run's length, bit 7 a pause
// after it) and that many bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/hosted/key_decoder.h"

namespace {

void Require(bool ok, const char* what) {
  if (!ok) {
    (void)std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// ALT with a letter, Shift-Tab, F1-F12 and the cursor and editing keys.
const std::set<uint8_t>& KnownScans() {
  static const std::set<uint8_t> scans = {15, 16, 17, 18, 19, 20, 21, 22, 23,  24, 25, 30, 31,
                                          32, 33, 34, 35, 36, 37, 38, 44, 45,  46, 47, 48, 49,
                                          50, 59, 60, 61, 62, 63, 64, 65, 66,  67, 68, 71, 72,
                                          73, 75, 77, 79, 80, 81, 82, 83, 133, 134};
  return scans;
}

// The keys of one step: extended keys whole, no stray NUL.
void CheckKeys(const uint8_t* keys, size_t n) {
  Require(n <= kKeyDecodeMaxOut, "a step gives no more than the room");
  for (size_t i = 0; i < n; ++i) {
    if (keys[i] != 0) {
      continue;
    }
    Require(i + 1 < n, "an extended key's 0 and scan code come in one step");
    Require(KnownScans().count(keys[i + 1]) == 1, "an extended key has a known scan code");
    ++i;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KeyDecoder d;
  KeyDecoderReset(&d);
  uint8_t out[kKeyDecodeMaxOut + 1];
  size_t fed = 0;
  size_t given = 0;
  size_t pos = 0;
  while (pos < size) {
    const uint8_t control = data[pos++];
    size_t run = control & 0x1F;
    if (run > size - pos) {
      run = size - pos;
    }
    for (size_t i = 0; i < run; ++i) {
      const uint8_t byte = data[pos++];
      const bool held = KeyDecoderPending(&d);
      const size_t n = KeyDecodeByte(&d, byte, out);
      CheckKeys(out, n);
      if (!held && byte >= 0x20 && byte <= 0x7E) {
        Require(n == 1 && out[0] == byte, "a printable byte outside a sequence is itself");
      }
      fed += 1;
      given += n;
    }
    if ((control & 0x80) != 0) {
      const bool held = KeyDecoderPending(&d);
      const size_t n = KeyDecodePause(&d, out);
      CheckKeys(out, n);
      Require(held || n == 0, "a pause with nothing held gives nothing");
      Require(!KeyDecoderPending(&d), "nothing held after a pause");
      given += n;
    }
    Require(given <= 2 * fed, "no more than two bytes for each byte fed");
  }
  return 0;
}
