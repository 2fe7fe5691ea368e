/*
 * Keys leave in the order they came, and count alone tells a full ring from an empty one.
 */
#include "platform/hosted/key_ring.h"

void KeyRingPush(KeyRing* ring, const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n && ring->count < kKeyRingSize; ++i) {
    // Head 1023 with count 2 puts the byte in slot 1.
    ring->bytes[(ring->head + ring->count) % kKeyRingSize] = bytes[i];
    ++ring->count;
  }
}

uint8_t KeyRingTake(KeyRing* ring) {
  if (ring->count == 0) {
    return 0;
  }
  const uint8_t key = ring->bytes[ring->head];
  ring->head = static_cast<uint16_t>((ring->head + 1) % kKeyRingSize);
  --ring->count;
  return key;
}
