// The interrupt gate on Linux: exactly the services the door calls; the DOS
// and multitasker answers are the hosted programs' shared ones.
#include "platform/caller_link.h"
#include "platform/gate.h"
#include "platform/host/caller_line.h"
#include "platform/host/host_video.h"
#include "platform/host/signals.h"
#include "platform/hosted/dos_answers.h"

void CallInterrupt(uint8_t number, Registers* regs) {
  CheckSignals();
  switch (number) {
    case 0x14:
      // In local mode nothing opens the line (no 04h), and the driver
      // ignores every call until then: ALT-H there cannot close the
      // sysop's own terminal.
      if (regs->ax == 0x0600) {
        LineKeysCannotEndTheDoor();  // lowering DTR may give the line back
      }
      CallerLineFossil(regs);
      return;
    case 0x10:
      if (HighByte(regs->ax) == 0x01) {
        ScreenCursorShape(HighByte(regs->cx));
      }
      return;
    default:
      AnswerDosCall(number, regs);
      return;
  }
}

// DOOR32.SYS's handle names the descriptor the board handed down; 0, 1 and 2
// mean standard input and output, and a number that is no usable line leaves
// the line there too (when that is no line either, the FOSSIL check stops the
// door). Type 2 says the handed-down connection carries telnet; on standard
// input and output the board has done the telnet unless /T says otherwise.
void CallerLinkNamed(uint8_t commType, int32_t handle) {
  if (handle > 2 && CallerLine().UseHandedDown(handle) && commType == 2) {
    CallerLine().UseTelnet(false);
  }
}
