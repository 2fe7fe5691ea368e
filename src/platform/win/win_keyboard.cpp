// The keyboard service on Windows: keys from the console window, through
// the key queue the waits fill. The speaker and the bell are the console's
// (win_console.cpp).
#include "platform/keyboard.h"
#include "platform/win/console_control.h"
#include "platform/win/key_input.h"
#include "platform/win/win_wait.h"

namespace {

// Longest wait of KeyboardWait between looks at the queue.
constexpr int kKeyWaitSliceMs = 250;

}  // namespace

bool KeyboardAvailable() {
  CheckControl();
  return KeysQueued() > 0;
}

uint8_t KeyboardRead() {
  return KeysTake();
}

bool KeyboardWait() {
  for (;;) {
    CheckControl();
    if (KeysQueued() > 0) {
      return true;
    }
    if (KeysEnded()) {
      return false;
    }
    WinWait(kKeyWaitSliceMs);
  }
}
