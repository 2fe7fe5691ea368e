// The interrupt gate on Linux: exactly the services the door calls. The
// program presents itself as plain DOS 6.22 with no multitasker, so the kit
// gives its time slices to IdleSlice.
#include "platform/gate.h"
#include "platform/host/caller_line.h"
#include "platform/host/host_video.h"
#include "platform/host/signals.h"

void CallInterrupt(uint8_t number, Registers* regs) {
  CheckSignals();
  switch (number) {
    case 0x14:
      // In local mode nothing opens the line (no 04h), and the driver
      // ignores every call until then: ALT-H there cannot close the
      // sysop's own terminal.
      CallerLineFossil(regs);
      return;
    case 0x21:
      if (regs->ax == 0x2B01) {
        regs->ax = MakeWord(HighByte(regs->ax), 0xFF);  // the date is refused: no DESQview
      } else if (HighByte(regs->ax) == 0x30) {
        regs->ax = MakeWord(22, 6);  // DOS 6.22
      }
      return;
    case 0x2F:
      if (regs->ax == 0x1600) {
        regs->ax = MakeWord(HighByte(regs->ax), 0);  // no Windows
      }
      return;
    case 0x10:
      if (HighByte(regs->ax) == 0x01) {
        ScreenCursorShape(HighByte(regs->cx));
      }
      return;
    default:
      return;  // 15h and the slice release of 2Fh: nothing to do here
  }
}
