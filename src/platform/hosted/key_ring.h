// The keys a hosted program has read from the sysop and the door has not
// taken yet: a ring of bytes in the console's key form. Keys that find it
// full are dropped.
#pragma once
#include <stddef.h>
#include <stdint.h>

inline constexpr uint16_t kKeyRingSize = 1024;

struct KeyRing {
  uint8_t bytes[kKeyRingSize];
  uint16_t head;
  uint16_t count;
};

void KeyRingPush(KeyRing* ring, const uint8_t* bytes, size_t n);
// The next key (0 when none).
uint8_t KeyRingTake(KeyRing* ring);
inline uint16_t KeyRingRoom(const KeyRing& ring) {
  return static_cast<uint16_t>(kKeyRingSize - ring.count);
}
