#include "platform/win/key_input.h"

#include "platform/hosted/key_ring.h"
#include "platform/win/console_keys.h"
#include "platform/win/console_window.h"

namespace {

constexpr DWORD kRecordsAtOnce = 64;
// Records are read only while the ring keeps room for what they may give.
constexpr uint16_t kReadReserve = 2 * kRecordsAtOnce;

constinit KeyRing keys = {};

}  // namespace

HANDLE KeysWaitHandle() {
  if (KeyRingRoom(keys) <= kReadReserve) {
    return nullptr;  // leave the records with the console until keys are taken
  }
  return ConsoleWindowInput();
}

void KeysReadable() {
  HANDLE in = ConsoleWindowInput();
  if (in == nullptr) {
    return;
  }
  DWORD waiting = 0;
  if (!GetNumberOfConsoleInputEvents(in, &waiting)) {
    ConsoleWindowDropInput();
    return;
  }
  if (waiting == 0) {
    return;
  }
  INPUT_RECORD records[kRecordsAtOnce];
  DWORD got = 0;
  if (!ReadConsoleInputW(in, records, waiting < kRecordsAtOnce ? waiting : kRecordsAtOnce, &got)) {
    ConsoleWindowDropInput();
    return;
  }
  for (DWORD i = 0; i < got; ++i) {
    if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
      ConsoleWindowResized();
    }
    if (records[i].EventType != KEY_EVENT) {
      continue;  // focus, menu and size records are no keys
    }
    const KEY_EVENT_RECORD& k = records[i].Event.KeyEvent;
    const ConsoleKey key = {k.bKeyDown != 0, k.wVirtualKeyCode, k.wVirtualScanCode,
                            static_cast<uint16_t>(k.uChar.UnicodeChar), k.dwControlKeyState};
    uint8_t bytes[2];
    const int n = ConsoleKeyBytes(key, bytes);
    // A held key repeats; more than the queue's reserve is not needed.
    const WORD repeats = k.wRepeatCount > 16 ? 16 : k.wRepeatCount;
    for (WORD r = 0; r < repeats; ++r) {
      KeyRingPush(&keys, bytes, static_cast<size_t>(n));
    }
  }
}

uint16_t KeysQueued() {
  return keys.count;
}

uint8_t KeysTake() {
  return KeyRingTake(&keys);
}

bool KeysEnded() {
  return ConsoleWindowInput() == nullptr && keys.count == 0;
}
