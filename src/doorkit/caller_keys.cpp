#include "doorkit/caller_keys.h"

#include "doorkit/fossil.h"
#include "util/cp437.h"

namespace {

// Bytes decoded in one call at most: then the turn goes on (carrier, the
// sysop's keys, the limits) and the next call goes on decoding.
constexpr int kDecodeBurst = 64;

bool TakeHeld(uint8_t* key) {
  CallerKeysState& keys = DoorState.CallerKeys;
  if (keys.HeldCount == 0) {
    return false;
  }
  *key = keys.Held[keys.HeldFirst];
  keys.HeldFirst = static_cast<uint8_t>((keys.HeldFirst + 1) % kHeldKeysMax);
  --keys.HeldCount;
  return true;
}

// Reads the line's bytes through the decoder until one gives a key.
bool DecodeFromLine(uint8_t* key) {
  for (int n = 0; n < kDecodeBurst; ++n) {
    uint8_t byte = 0;
    if (!FossilGetIfReady(&byte)) {
      return false;
    }
    if (DecodeUtf8Key(&DoorState.CallerKeys, byte, key)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool DecodeUtf8Key(CallerKeysState* state, uint8_t byte, uint8_t* key) {
  if (state->Need > 0) {
    if ((byte & 0xC0) == 0x80) {
      state->Code = (state->Code << 6) | (byte & 0x3F);
      if (--state->Need > 0) {
        return false;
      }
      const uint32_t code = state->Code;
      const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
      if (code < state->Least || surrogate || code > 0x10FFFF) {
        return false;
      }
      return Cp437FromUnicode(code, key);
    }
    state->Need = 0;  // broken: this byte starts afresh
  }
  if (byte < 0x80) {
    *key = byte;
    return true;
  }
  if (byte >= 0xC2 && byte <= 0xDF) {
    state->Need = 1;
    state->Code = byte & 0x1F;
    state->Least = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    state->Need = 2;
    state->Code = byte & 0x0F;
    state->Least = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    state->Need = 3;
    state->Code = byte & 0x07;
    state->Least = 0x10000;
  }
  // Every other byte (a stray continuation, C0h, C1h, F5h-FFh) is no start.
  return false;
}

void HoldCallerKey(uint8_t key) {
  CallerKeysState& keys = DoorState.CallerKeys;
  if (keys.HeldCount >= kHeldKeysMax) {
    return;
  }
  keys.Held[(keys.HeldFirst + keys.HeldCount) % kHeldKeysMax] = key;
  ++keys.HeldCount;
}

bool CallerKeyReady() {
  if (DoorState.CallerKeys.HeldCount > 0) {
    return true;
  }
  if (!DoorState.CallerUtf8) {
    return FossilCharReady();
  }
  uint8_t key = 0;
  if (!DecodeFromLine(&key)) {
    return false;
  }
  HoldCallerKey(key);
  return true;
}

bool CallerKeyTake(uint8_t* key) {
  if (TakeHeld(key)) {
    return true;
  }
  if (!DoorState.CallerUtf8) {
    return FossilGetIfReady(key);
  }
  return DecodeFromLine(key);
}
