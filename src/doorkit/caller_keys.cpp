#include "doorkit/caller_keys.h"

#include "doorkit/fossil.h"
#include "util/cp437.h"

namespace {

// Bytes decoded in one call at most: then the turn goes on (carrier, the
// sysop's keys, the limits) and the next call goes on decoding.
constexpr int kDecodeBurst = 64;
constexpr uint8_t kEsc = 27;
// A late report read whole: ESC "[" 9999 ";" 9999 "R" and some to spare.
constexpr int kReportMax = 16;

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

// A byte of the line as the caller's key: decoded for a UTF-8 caller.
void HoldLineByte(uint8_t byte) {
  uint8_t key = byte;
  if (!DoorState.CallerUtf8 || DecodeUtf8Key(&DoorState.CallerKeys, byte, &key)) {
    HoldCallerKey(key);
  }
}

// After ESC while reports are owed: what else the line holds now, up to a
// final byte. A whole report is dropped; anything else is keys, in order.
void HoldUnlessReport() {
  uint8_t seq[kReportMax] = {kEsc};
  int len = 1;
  while (len < kReportMax && FossilGetIfReady(&seq[len])) {
    const uint8_t last = seq[len++];
    if (len > 2 && last >= 0x40 && last <= 0x7E) {
      break;
    }
  }
  if (IsCursorReport(seq, len)) {
    --DoorState.CallerKeys.ReportsOwed;
    return;
  }
  for (int i = 0; i < len; ++i) {
    HoldLineByte(seq[i]);
  }
}

// Reads the line's bytes into held keys until one is held.
bool HoldFromLine() {
  CallerKeysState& keys = DoorState.CallerKeys;
  for (int n = 0; n < kDecodeBurst && keys.HeldCount == 0; ++n) {
    uint8_t byte = 0;
    if (!FossilGetIfReady(&byte)) {
      break;
    }
    if (byte == kEsc && keys.ReportsOwed > 0) {
      HoldUnlessReport();
    } else {
      HoldLineByte(byte);
    }
  }
  return keys.HeldCount > 0;
}

// The line as the kit has always read it: no decoding, no answers owed.
bool LineIsPlain() {
  return !DoorState.CallerUtf8 && DoorState.CallerKeys.ReportsOwed == 0;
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

bool IsCursorReport(const uint8_t* bytes, int count) {
  if (count < 6 || bytes[0] != kEsc || bytes[1] != '[' || bytes[count - 1] != 'R') {
    return false;
  }
  int semicolon = 0;  // where the row ends
  for (int i = 2; i < count - 1; ++i) {
    if (bytes[i] >= '0' && bytes[i] <= '9') {
      continue;
    }
    if (bytes[i] != ';' || semicolon != 0) {
      return false;
    }
    semicolon = i;
  }
  return semicolon > 2 && semicolon < count - 2;
}

bool CallerKeyReady() {
  if (DoorState.CallerKeys.HeldCount > 0) {
    return true;
  }
  if (LineIsPlain()) {
    return FossilCharReady();
  }
  return HoldFromLine();
}

bool CallerKeyTake(uint8_t* key) {
  if (TakeHeld(key)) {
    return true;
  }
  if (LineIsPlain()) {
    return FossilGetIfReady(key);
  }
  return HoldFromLine() && TakeHeld(key);
}
