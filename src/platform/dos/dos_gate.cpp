// The interrupt gate on DOS: the real interrupts, one thunk per number the
// door uses. Any other number is refused without a call.
#include "platform/caller_link.h"
#include "platform/dos/real_mode.h"
#include "platform/gate.h"

namespace {

template <uint8_t N>
void Call(Registers* regs) {
  RealRegs r = {};
  r.ax = regs->ax;
  r.bx = regs->bx;
  r.cx = regs->cx;
  r.dx = regs->dx;
  RealInt<N>(&r);
  regs->ax = r.ax;
  regs->bx = r.bx;
  regs->cx = r.cx;
  regs->dx = r.dx;
}

}  // namespace

void CallInterrupt(uint8_t number, Registers* regs) {
  switch (number) {
    case 0x10:
      Call<0x10>(regs);
      return;
    case 0x14:
      Call<0x14>(regs);
      return;
    case 0x15:
      Call<0x15>(regs);
      return;
    case 0x21:
      Call<0x21>(regs);
      return;
    case 0x2F:
      Call<0x2F>(regs);
      return;
    default:
      return;
  }
}

// The FOSSIL driver serves the port DOOR32.SYS names (its COM number, lowered
// to the driver's port as every drop file's is); a telnet FOSSIL does the
// telnet itself.
void CallerLinkNamed(uint8_t, int32_t) {}
