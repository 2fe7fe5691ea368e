#include "platform/gate.h"
#include "platform/video.h"

void SetNormalCursor() {
  Registers regs{};
  regs.ax = 0x0100;  // set cursor shape
  regs.cx = 0x0607;  // scan lines 6 to 7: the underline cursor
  CallInterrupt(0x10, &regs);
}
