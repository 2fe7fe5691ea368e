// Keys from the BIOS (INT 16h) and the speaker through the timer's channel 2.
#include "platform/clock.h"
#include "platform/dos/real_mode.h"
#include "platform/gate.h"
#include "platform/keyboard.h"

#ifdef VRASKO_PAGE_DUMP
// The test build's page dump, taken when the keyboard is first polled: the
// key prompt's wait, once the screen is drawn.
void PageDumpOnce();
#endif

namespace {

constexpr uint32_t kTimerHz = 1193182;
constexpr uint8_t kSpeakerGateBits = 0x03;
constexpr uint16_t kBellHz = 880;
constexpr uint16_t kBellMs = 150;

// The scan code of an extended key, given out after its zero byte.
struct KeyState {
  uint8_t scan;
  bool scanPending;
};

constinit KeyState keys = {0, false};

bool BiosKeyReady() {
  RealRegs r = RealCall(0x0100);  // key status: ZF set when none waits
  RealInt<0x16>(&r);
  return !r.zero;
}

// The next key, waiting in the BIOS if none is there; AL the character, AH
// the scan code.
uint16_t BiosReadKey() {
  RealRegs r = RealCall(0x0000);
  RealInt<0x16>(&r);
  return r.ax;
}

}  // namespace

bool KeyboardAvailable() {
#ifdef VRASKO_PAGE_DUMP
  PageDumpOnce();
#endif
  return keys.scanPending || BiosKeyReady();
}

uint8_t KeyboardRead() {
  if (keys.scanPending) {
    keys.scanPending = false;
    return keys.scan;
  }
  const uint16_t key = BiosReadKey();
  if (LowByte(key) == 0) {
    keys.scan = HighByte(key);
    keys.scanPending = true;
  }
  return LowByte(key);
}

// The BIOS keyboard never ends.
bool KeyboardWait() {
  while (!keys.scanPending && !BiosKeyReady()) {
  }
  return true;
}

void SpeakerTone(uint16_t hz) {
  if (hz == 0) {
    SpeakerOff();
    return;
  }
  uint32_t divisor = kTimerHz / hz;
  if (divisor > 0xFFFF) {
    divisor = 0xFFFF;  // the lowest pitch the timer can make, about 18 Hz
  }
  PortOut8(0x43, 0xB6);  // channel 2, low then high byte, square wave
  PortOut8(0x42, static_cast<uint8_t>(divisor & 0xFF));
  PortOut8(0x42, static_cast<uint8_t>(divisor >> 8));
  PortOut8(0x61, static_cast<uint8_t>(PortIn8(0x61) | kSpeakerGateBits));
}

void SpeakerOff() {
  PortOut8(0x61, static_cast<uint8_t>(PortIn8(0x61) & ~kSpeakerGateBits));
}

void SpeakerBell() {
  SpeakerTone(kBellHz);
  DelayMs(kBellMs);
  SpeakerOff();
}
