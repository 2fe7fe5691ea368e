// The time of day from DOS, and waits through the BIOS.
#include "platform/clock.h"
#include "platform/dos/real_mode.h"
#include "platform/gate.h"

namespace {

// Some BIOSes (DOSBox among them) also run the extended-memory copy of
// function 87h on an 86h wait, with ES:SI as its descriptor table and 2 x CX
// bytes. A zeroed table makes that copy go from address 0 onto itself, so a
// wait can never move memory; a BIOS that ignores ES:SI is not affected.
constinit uint8_t zeroDescriptors[0x30] = {};

// Ticks are 54.9 ms; the fallback wait rounds up to whole ticks.
constexpr uint32_t kMsPerTickTimes10 = 549;

// The BIOS tick counter, when the BIOS has no microsecond wait (or is busy
// with another one). The counter returns to 0 at midnight.
void TickWait(uint16_t ms) {
  const uint32_t ticks = (uint32_t{ms} * 10 + kMsPerTickTimes10 - 1) / kMsPerTickTimes10;
  const uint32_t start = BiosTicks();
  for (;;) {
    const uint32_t now = BiosTicks();
    const uint32_t passed = now >= start ? now - start : now + kTicksPerDay - start;
    if (passed >= ticks) {
      return;
    }
  }
}

}  // namespace

TimeOfDay GetTimeOfDay() {
  RealRegs r = RealCall(0x2C00);
  RealInt<0x21>(&r);
  return TimeOfDay{HighByte(r.cx), LowByte(r.cx), HighByte(r.dx), LowByte(r.dx)};
}

void DelayMs(uint16_t ms) {
  if (ms == 0) {
    return;
  }
  const uint32_t us = uint32_t{ms} * 1000;
  RealRegs r = RealCall(0x8600);
  r.cx = static_cast<uint16_t>(us >> 16);
  r.dx = static_cast<uint16_t>(us & 0xFFFF);
  r.si = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(zeroDescriptors));
  RealInt<0x15>(&r);
  if (r.carry) {
    TickWait(ms);
  }
}

// The spinner's step keeps its whole pause here: DOS has one task, and the
// kit's polling between steps is what watches the keyboard and the line.
void DelayUntilKey(uint16_t ms) {
  DelayMs(ms);
}

// Waiting is the kit's polling loop, with its time slices.
bool WaitsCanSleep() {
  return false;
}

void SleepUntilKey(uint16_t) {}

void SleepUntilRoom(uint16_t) {}

// The kit gives slices to the multitaskers it knows; plain DOS has nobody to
// give them to.
void IdleSlice() {}
