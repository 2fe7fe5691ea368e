#include "platform/hosted/fossil_port.h"

namespace {

constexpr uint16_t kSignature = 0x1954;

// Function 00h's rate code, AL bits 7-5.
uint32_t RateOfCode(uint8_t al) {
  static constexpr uint32_t kRates[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};
  return kRates[al >> 5];
}

// The extended set-up's rate codes in CL; 0 (the rate stays) for the rest.
uint32_t RateOfExtendedCode(uint8_t cl) {
  switch (cl) {
    case 0x02:
      return 300;
    case 0x03:
      return 600;
    case 0x04:
      return 1200;
    case 0x05:
      return 2400;
    case 0x06:
      return 4800;
    case 0x07:
      return 9600;
    case 0x08:
      return 19200;
    case 0x81:
      return 38400;
    case 0x82:
      return 57600;
    case 0x84:
      return 115200;
    default:
      return 0;
  }
}

// AH: bit 0 data waiting, bit 5 room to send, bit 6 nothing left to send.
// AL: bit 3 always set, bit 7 the carrier.
uint16_t StatusWord(Line* line) {
  uint8_t ah = 0;
  if (line->InputWaiting()) {
    ah |= 0x01;
  }
  if (line->OutputRoom()) {
    ah |= 0x20;
  }
  if (line->OutputEmpty()) {
    ah |= 0x40;
  }
  uint8_t al = 0x08;
  if (line->Carrier()) {
    al |= 0x80;
  }
  return MakeWord(ah, al);
}

}  // namespace

void FossilPortCall(Line* line, Registers* regs) {
  uint8_t al = LowByte(regs->ax);
  switch (HighByte(regs->ax)) {
    case 0x00:  // set rate and line: 8N1, raw, rate code in AL bits 7-5
      if (line->Open()) {
        line->SetRaw(RateOfCode(al));
      }
      regs->ax = StatusWord(line);
      return;
    case 0x01:  // transmit, waiting for room
      while (!line->Transmit(al)) {
        line->AwaitRoom();
      }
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
        line->SetRaw(RateOfExtendedCode(LowByte(regs->cx)));
      }
      regs->ax = StatusWord(line);
      return;
    default:
      return;
  }
}
