// Real-mode primitives of the DOS build: software interrupts with registers
// and flags, far memory through FS (a segment register the compiler never
// uses), and I/O ports. ES always equals DS outside these: the compiler's
// string instructions rely on it.
#pragma once
#include <stdint.h>

struct RealRegs {
  uint16_t ax;
  uint16_t bx;
  uint16_t cx;
  uint16_t dx;
  uint16_t si;
  uint16_t di;
  bool carry;  // the carry flag on return: DOS's error flag
  bool zero;   // the zero flag on return: the BIOS keyboard's "no key"
};

// INT n with the registers in r; the results come back in r. BP and ES are
// kept, the direction flag is cleared again for the compiler's string code.
template <uint8_t N>
inline void RealInt(RealRegs* r) {
  uint32_t a = r->ax;
  uint32_t b = r->bx;
  uint32_t c = r->cx;
  uint32_t d = r->dx;
  uint32_t s = r->si;
  uint32_t di = r->di;
  uint8_t carry = 0;
  uint8_t zero = 0;
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%es\n\t"
      "int %[n]\n\t"
      "popw %%es\n\t"
      "popl %%ebp\n\t"
      "setc %[carry]\n\t"
      "setz %[zero]\n\t"
      "cld"
      : "+a"(a), "+b"(b), "+c"(c), "+d"(d), "+S"(s),
        "+D"(di), [carry] "=m"(carry), [zero] "=m"(zero)
      : [n] "i"(N)
      : "memory", "cc");
  r->ax = static_cast<uint16_t>(a);
  r->bx = static_cast<uint16_t>(b);
  r->cx = static_cast<uint16_t>(c);
  r->dx = static_cast<uint16_t>(d);
  r->si = static_cast<uint16_t>(s);
  r->di = static_cast<uint16_t>(di);
  r->carry = carry != 0;
  r->zero = zero != 0;
}

inline RealRegs RealCall(uint16_t ax) {
  RealRegs r = {};
  r.ax = ax;
  return r;
}

inline void FarPoke16(uint16_t seg, uint16_t off, uint16_t value) {
  asm volatile("movw %w0, %%fs\n\tmovw %w1, %%fs:(%k2)"
               :
               : "r"(seg), "r"(value), "r"(uint32_t{off})
               : "memory");
}

inline uint16_t FarPeek16(uint16_t seg, uint16_t off) {
  uint16_t value;
  asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%k2), %w0"
               : "=r"(value)
               : "r"(seg), "r"(uint32_t{off})
               : "memory");
  return value;
}

inline uint8_t FarPeek8(uint16_t seg, uint16_t off) {
  uint8_t value;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %b0"
               : "=q"(value)
               : "r"(seg), "r"(uint32_t{off})
               : "memory");
  return value;
}

inline void PortOut8(uint16_t port, uint8_t value) {
  asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

inline uint8_t PortIn8(uint16_t port) {
  uint8_t value;
  asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
  return value;
}

// The BIOS data area and its timer tick count (about 18.2 per second, back to
// 0 at midnight after kTicksPerDay).
inline constexpr uint16_t kBiosDataSeg = 0x0040;
inline constexpr uint16_t kBiosTicksOff = 0x006C;
inline constexpr uint32_t kTicksPerDay = 0x1800B0;

inline uint32_t BiosTicks() {
  // Read twice until equal: the timer interrupt may strike between the halves.
  for (;;) {
    const uint16_t low = FarPeek16(kBiosDataSeg, kBiosTicksOff);
    const uint16_t high = FarPeek16(kBiosDataSeg, kBiosTicksOff + 2);
    if (FarPeek16(kBiosDataSeg, kBiosTicksOff) == low) {
      return (uint32_t{high} << 16) | low;
    }
  }
}
