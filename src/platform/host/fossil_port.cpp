#include "platform/host/fossil_port.h"

#include <termios.h>

namespace {

constexpr uint16_t kSignature = 0x1954;

speed_t SpeedOfCode(uint8_t al) {
  static constexpr speed_t kSpeeds[8] = {B19200, B38400, B300, B600, B1200, B2400, B4800, B9600};
  return kSpeeds[al >> 5];
}

// The extended set-up's rate codes that a Linux terminal can run; others
// leave the rate as it is.
speed_t SpeedOfExtendedCode(uint8_t cl) {
  switch (cl) {
    case 0x02:
      return B300;
    case 0x03:
      return B600;
    case 0x04:
      return B1200;
    case 0x05:
      return B2400;
    case 0x06:
      return B4800;
    case 0x07:
      return B9600;
    case 0x08:
      return B19200;
    case 0x81:
      return B38400;
    case 0x82:
      return B57600;
    case 0x84:
      return B115200;
    default:
      return B0;
  }
}

// AH: bit 0 data waiting, bit 5 room to send, bit 6 nothing left to send.
// AL: bit 3 always set, bit 7 the carrier.
uint16_t StatusWord(LineDriver* line) {
  uint8_t ah = 0;
  if (line->InputWaiting()) {
    ah |= 0x01;
  }
  if (line->OutputQueued() < LineDriver::kTxSize) {
    ah |= 0x20;
  }
  if (line->OutputQueued() == 0) {
    ah |= 0x40;
  }
  uint8_t al = 0x08;
  if (line->Carrier()) {
    al |= 0x80;
  }
  return MakeWord(ah, al);
}

}  // namespace

void FossilPortCall(LineDriver* line, Registers* regs) {
  uint8_t al = LowByte(regs->ax);
  switch (HighByte(regs->ax)) {
    case 0x00:  // set rate and line: 8N1, raw, rate code in AL bits 7-5
      if (line->Open()) {
        line->SetRaw(SpeedOfCode(al));
      }
      regs->ax = StatusWord(line);
      return;
    case 0x01:  // transmit, waiting for room
      line->Transmit(al);
      regs->ax = StatusWord(line);
      return;
    case 0x02: {  // receive; AH bit 7 when nothing came
      uint8_t ch = 0;
      regs->ax = line->Receive(&ch) ? ch : 0x8000;
      return;
    }
    case 0x03:  // status
      line->Service();
      regs->ax = StatusWord(line);
      return;
    case 0x04:  // initialise
      regs->ax = line->Open() ? kSignature : 0;
      return;
    case 0x05:  // deinitialise
      line->Release();
      return;
    case 0x06:  // DTR: only lowering means anything to the door
      if (al == 0) {
        line->LowerDtr();
      }
      return;
    case 0x08:  // flush: wait until everything is out
      line->Drain();
      return;
    case 0x09:  // purge output
      line->Purge();
      return;
    case 0x1E:  // extended line set-up: rate code in CL, always 8N1 here
      if (line->Open()) {
        line->SetRaw(SpeedOfExtendedCode(LowByte(regs->cx)));
      }
      regs->ax = StatusWord(line);
      return;
    default:
      return;
  }
}
