#include "platform/host/key_queue.h"

#include <errno.h>
#include <unistd.h>

#include "platform/host/monotonic_clock.h"
#include "platform/host/sysop_terminal.h"
#include "platform/hosted/key_decoder.h"
#include "platform/hosted/key_ring.h"

namespace {

// A lone ESC is told from the start of a key's sequence by the pause after it.
constexpr int kEscPauseMs = 25;
constexpr uint16_t kReadReserve = 64;

struct KeysState {
  KeyDecoder decoder;
  uint64_t lastByteMs;
  KeyRing ring;
};

constinit KeysState keys = {};

uint16_t Room() {
  return KeyRingRoom(keys.ring);
}

void Push(const uint8_t* bytes, size_t n) {
  KeyRingPush(&keys.ring, bytes, n);
}

}  // namespace

int KeysPollFd() {
  if (Room() <= kReadReserve) {
    return -1;  // leave the bytes with the system until the door takes keys
  }
  return TerminalKeyFd();
}

void KeysReadable() {
  const int fd = TerminalKeyFd();
  if (fd < 0) {
    return;
  }
  uint8_t bytes[256];
  // Each byte read gives at most two keys, a released sequence at most 16.
  const size_t room = (Room() > kReadReserve) ? static_cast<size_t>(Room() - kReadReserve) / 2 : 0;
  if (room == 0) {
    return;
  }
  const ssize_t n = read(fd, bytes, room < sizeof bytes ? room : sizeof bytes);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    return;
  }
  if (n <= 0) {
    // End of a pipe ends the keyboard; a terminal that reads nothing more
    // has gone away, and its screen with it.
    if (TerminalKeysAreTty() && TerminalScreenFd() == fd) {
      TerminalDropScreen();
    }
    TerminalDropKeys();
    return;
  }
  for (ssize_t i = 0; i < n; ++i) {
    uint8_t out[kKeyDecodeMaxOut];
    const size_t keysMade = KeyDecodeByte(&keys.decoder, bytes[i], out);
    Push(out, keysMade);
  }
  keys.lastByteMs = MonotonicMs();
}

int KeysPauseMs() {
  if (!KeyDecoderPending(&keys.decoder)) {
    return -1;
  }
  const uint64_t due = keys.lastByteMs + kEscPauseMs;
  const uint64_t now = MonotonicMs();
  return now >= due ? 0 : static_cast<int>(due - now);
}

void KeysCheckPause() {
  if (KeysPauseMs() == 0) {
    uint8_t out[kKeyDecodeMaxOut];
    const size_t keysMade = KeyDecodePause(&keys.decoder, out);
    Push(out, keysMade);
  }
}

uint16_t KeysQueued() {
  return keys.ring.count;
}

uint8_t KeysTake() {
  return KeyRingTake(&keys.ring);
}

bool KeysEnded() {
  return TerminalKeyFd() < 0 && !KeyDecoderPending(&keys.decoder);
}
