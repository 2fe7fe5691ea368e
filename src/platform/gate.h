// The interrupt gate: operations defined as a software interrupt with registers
// fill a Registers record and call the gate. On DOS it is the real interrupt;
// the Linux program emulates exactly the services the door uses; the simulated
// PC records every call.
#pragma once
#include <stdint.h>

struct Registers {
  uint16_t ax;
  uint16_t bx;
  uint16_t cx;
  uint16_t dx;
};

inline uint8_t HighByte(uint16_t w) { return static_cast<uint8_t>(w >> 8); }
inline uint8_t LowByte(uint16_t w) { return static_cast<uint8_t>(w & 0xFF); }
inline uint16_t MakeWord(uint8_t high, uint8_t low) {
  return static_cast<uint16_t>((high << 8) | low);
}

void CallInterrupt(uint8_t number, Registers* regs);
