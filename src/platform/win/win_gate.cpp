// The interrupt gate on Windows: exactly the services the door calls; the
// DOS and multitasker answers are the hosted programs' shared ones.
#include "platform/caller_link.h"
#include "platform/gate.h"
#include "platform/hosted/dos_answers.h"
#include "platform/win/caller_line.h"
#include "platform/win/console_control.h"
#include "platform/win/win_video.h"

void CallInterrupt(uint8_t number, Registers* regs) {
  CheckControl();
  switch (number) {
    case 0x14:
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

void CallerLinkNamed(uint8_t commType, int32_t handle) {
  CallerLineNamed(commType, handle);
}
