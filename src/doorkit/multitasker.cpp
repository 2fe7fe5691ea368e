#include "doorkit/multitasker.h"

#include "doorkit/door_state.h"
#include "platform/clock.h"
#include "platform/gate.h"

void DetectMultitasker() {
  if (DetectDesqview()) {
    DoorState.MultitaskerKind = MultitaskerValue::kDesqview;
    return;
  }
  // Windows in enhanced mode and OS/2 give up a slice the same way.
  if (DetectWindowsEnhanced() || DosVersionCode() >= 0x0100) {
    DoorState.MultitaskerKind = MultitaskerValue::kWindowsOrOs2;
    return;
  }
  DoorState.MultitaskerKind = MultitaskerValue::kNone;
}

// DOS set-date with an invalid date: plain DOS refuses it with FFh, DESQview
// answers the call itself.
bool DetectDesqview() {
  Registers regs{};
  regs.ax = 0x2B01;
  regs.cx = 0x4445;  // "DE"
  regs.dx = 0x5351;  // "SQ"
  CallInterrupt(0x21, &regs);
  return LowByte(regs.ax) != 0xFF;
}

// Multiplex 1600h: AL is the Windows major version in enhanced mode; 00h and
// 80h mean not running, 01h and FFh an old Windows that cannot take slices.
bool DetectWindowsEnhanced() {
  Registers regs{};
  regs.ax = 0x1600;
  CallInterrupt(0x2F, &regs);
  const uint8_t al = LowByte(regs.ax);
  return al != 0x00 && al != 0x01 && al != 0x80 && al != 0xFF;
}

// OS/2 tells a DOS program a major version of 10 or more, so its code is
// 256 or more.
uint16_t DosVersionCode() {
  Registers regs{};
  regs.ax = 0x3000;
  CallInterrupt(0x21, &regs);
  const uint8_t major = LowByte(regs.ax);
  const uint8_t minor = HighByte(regs.ax);
  return MakeWord(static_cast<uint8_t>(major / 10), minor);
}

// Without a multitasker the platform's own release takes the slice; none
// waits there (the Linux program sleeps in GetKey's turn instead). No
// interrupt is called then.
void ReleaseTimeSlice() {
  Registers regs{};
  switch (DoorState.MultitaskerKind) {
    case MultitaskerValue::kDesqview:
      regs.ax = 0x1000;
      CallInterrupt(0x15, &regs);
      return;
    case MultitaskerValue::kWindowsOrOs2:
      regs.ax = 0x1680;
      CallInterrupt(0x2F, &regs);
      return;
    case MultitaskerValue::kNone:
      break;
  }
  IdleSlice();
}
