// The keyboard service on Linux: keys from the sysop's terminal, through the
// key queue the waits fill. The speaker and the bell are the console's
// (host_console.cpp): they ring where the console's lines go.
#include "platform/host/event_loop.h"
#include "platform/host/key_queue.h"
#include "platform/host/signals.h"
#include "platform/keyboard.h"

namespace {

// Longest wait of KeyboardWait between looks at signals.
constexpr int kKeyWaitSliceMs = 250;

}  // namespace

// The page is drawn by the waits, not here: a step that changes it twice
// between two waits (a glyph, then the cursor back) draws once.
bool KeyboardAvailable() {
  CheckSignals();
  KeysCheckPause();
  return KeysQueued() > 0;
}

uint8_t KeyboardRead() {
  return KeysTake();
}

bool KeyboardWait() {
  for (;;) {
    CheckSignals();
    KeysCheckPause();
    if (KeysQueued() > 0) {
      return true;
    }
    if (KeysEnded()) {
      return false;
    }
    const int pause = KeysPauseMs();
    EventLoopWait(pause >= 0 ? pause : kKeyWaitSliceMs);
  }
}
