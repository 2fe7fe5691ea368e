// Turns the bytes a terminal (or a pipe) sends for keys into the console's key
// form: plain bytes, and extended keys as 0 followed by their PC scan code.
// A pure function of the bytes and of "no byte followed within the pause".
#pragma once
#include <stddef.h>
#include <stdint.h>

// Room a caller gives for the keys of one step.
inline constexpr size_t kKeyDecodeMaxOut = 32;

struct KeyDecoder {
  uint8_t held[16];  // bytes of an unfinished sequence, as they came
  uint8_t heldLen;
  uint8_t state;
  uint16_t param;  // first CSI parameter
  bool paramDone;  // a ';' ended the first parameter
  uint32_t codePoint;
  uint8_t utf8Left;  // continuation bytes still expected
  bool lastWasCr;
};

void KeyDecoderReset(KeyDecoder* d);
// Feeds one byte; writes the keys it completes to out (kKeyDecodeMaxOut bytes)
// and returns their number.
size_t KeyDecodeByte(KeyDecoder* d, uint8_t byte, uint8_t* out);
// No byte came within the pause: a held ESC is the ESC key, a held meta byte
// its ALT key; any other unfinished sequence is given as typed.
size_t KeyDecodePause(KeyDecoder* d, uint8_t* out);
// True while bytes are held waiting for the rest of a sequence.
bool KeyDecoderPending(const KeyDecoder* d);
