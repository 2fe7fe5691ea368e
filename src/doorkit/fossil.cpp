#include "doorkit/fossil.h"

#include "doorkit/door_state.h"
#include "platform/gate.h"
#include "util/cp437.h"

namespace {

constexpr uint8_t kFossilInt = 0x14;
constexpr uint16_t kFossilSignature = 0x1954;

// Line set-up codes for function 00h: rate in bits 7-5, then N81 (00011b).
struct RateRow {
  uint16_t baud;
  uint8_t code;
};
constexpr RateRow kRateTable[] = {
    {300, 0x43}, {600, 0x63}, {1200, 0x83}, {2400, 0xA3}, {4800, 0xC3}, {9600, 0xE3}, {19200, 0x03},
};
constexpr uint8_t kRate38400 = 0x23;  // every other rate up to 38400, 0 included

// One call: AH the function, AL its argument, DX the port, BX and CX 0.
Registers FossilCall(uint8_t function, uint8_t al) {
  Registers regs{};
  regs.ax = MakeWord(function, al);
  regs.dx = static_cast<uint16_t>(DoorState.ComPort);
  CallInterrupt(kFossilInt, &regs);
  return regs;
}

uint8_t RateCode(uint16_t baud) {
  for (const RateRow& row : kRateTable) {
    if (row.baud == baud) {
      return row.code;
    }
  }
  return kRate38400;
}

}  // namespace

bool FossilInit() {
  // BX 0: no Ctrl-C flag address.
  if (FossilCall(0x04, 0).ax != kFossilSignature) {
    return false;
  }
  const uint16_t baud = DoorState.ConnectBaud;
  if (baud <= 38400) {
    FossilCall(0x00, RateCode(baud));
    return true;
  }
  // Extended set-up: no break, no parity, one stop bit, eight data bits.
  Registers ext{};
  ext.ax = MakeWord(0x1E, 0);
  ext.bx = MakeWord(0, 0);
  ext.cx = MakeWord(3, baud == 57600 ? 0x82 : 0x84);
  ext.dx = static_cast<uint16_t>(DoorState.ComPort);
  CallInterrupt(kFossilInt, &ext);
  return true;
}

bool FossilOutputRoom() {
  return (HighByte(FossilCall(0x03, 0).ax) & 0x20) != 0;
}

namespace {

// One 01h, after waiting for room when the last one found none.
void SendByte(uint8_t ch) {
  while (DoorState.OutputFull && DoorState.OutputWaitTurn != nullptr && !DoorState.OutputWaiting) {
    DoorState.OutputFull = !FossilOutputRoom();
    if (DoorState.OutputFull) {
      DoorState.OutputWaiting = true;
      DoorState.OutputWaitTurn();
      DoorState.OutputWaiting = false;
    }
  }
  DoorState.OutputFull = (HighByte(FossilCall(0x01, ch).ax) & 0x20) == 0;
}

}  // namespace

void FossilSend(const Str255& s) {
  for (int i = 0; i < s.len; ++i) {
    const uint8_t ch = s.text[i];
    if (ch < 0x80 || !DoorState.CallerUtf8) {
      SendByte(ch);
      continue;
    }
    // A UTF-8 caller gets the glyph; no byte of it is a control or 0FFh.
    char glyph[3];
    const size_t len = Cp437ToUtf8(ch, glyph);
    for (size_t k = 0; k < len; ++k) {
      SendByte(static_cast<uint8_t>(glyph[k]));
    }
  }
}

bool FossilCarrier() {
  return (LowByte(FossilCall(0x03, 0).ax) & 0x80) != 0;
}

bool FossilCharReady() {
  return (HighByte(FossilCall(0x03, 0).ax) & 0x01) != 0;
}

void FossilReadChar(uint8_t* ch) {
  *ch = 0;
  if (!FossilCharReady()) {
    return;
  }
  *ch = LowByte(FossilCall(0x02, 0).ax);
}

bool FossilGetIfReady(uint8_t* ch) {
  if (!FossilCharReady()) {
    return false;
  }
  FossilReadChar(ch);
  return true;
}

void FossilLowerDtr() {
  // The sysop's hang-up key reaches here in local mode too, with no port
  // opened: the driver then has nothing to act on (port FFFFh on DOS; the
  // Linux line ignores it until it was initialised), so the call is harmless.
  FossilCall(0x06, 0);
}

void FossilFlushOutput() {
  FossilCall(0x08, 0);
}

void FossilPurgeOutput() {
  FossilCall(0x09, 0);
}

void FossilDeinit() {
  FossilCall(0x05, 0);
}
