// The interrupt gate on Linux: exactly the services the door calls; the DOS
// and multitasker answers are the hosted programs' shared ones.
#include <stdio.h>

#include "platform/caller_link.h"
#include "platform/gate.h"
#include "platform/host/board_log.h"
#include "platform/host/caller_line.h"
#include "platform/host/descriptors.h"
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
      if (regs->ax == 0x0600 || HighByte(regs->ax) == 0x05) {
        LineKeysCannotEndTheDoor();  // lowering DTR or the release gives the line back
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

namespace {

// Why the board's handle was not taken, and what serves instead, for the
// board's log.
void NoteHandleRefused(int32_t handle, HandedDownFault fault) {
  const char* why = "";
  switch (fault) {
    case HandedDownFault::kNotOpen:
      why = "is not open in the door: the board must leave it open (inherited) for the door";
      break;
    case HandedDownFault::kCloseOnExec:
      why =
          "is close-on-exec (one of the door's own): the board must let the door inherit its "
          "descriptor";
      break;
    case HandedDownFault::kNotBothWays:
      why = "is not open for reading and writing";
      break;
    case HandedDownFault::kNotConnectedLine:
      why = "is not a connected socket (whose caller is still there) or a terminal";
      break;
    case HandedDownFault::kNone:
      return;
  }
  const bool standard =
      LineKindOf(0, false) != LineKind::kNone && LineKindOf(1, true) != LineKind::kNone;
  char text[400];
  (void)snprintf(text, sizeof text,
                 "DOOR32.SYS line 2 names descriptor %ld for the caller, which %s; %s",
                 static_cast<long>(handle), why,
                 standard ? "the caller is served on standard input and output instead"
                          : "standard input and output are no line either");
  BoardLogNote(text);
}

}  // namespace

// DOOR32.SYS's handle names the descriptor the board handed down; 0, 1 and 2
// mean standard input and output, and a number that is no usable line leaves
// the line there too (when that is no line either, the FOSSIL check stops the
// door), with a note in the board's log. Type 2 says the handed-down
// connection carries telnet; on standard input and output the board has done
// the telnet unless /T says otherwise.
void CallerLinkNamed(uint8_t commType, int32_t handle) {
  if (handle >= 0 && handle <= 2) {
    return;
  }
  const HandedDownFault fault = HandedDownLineFault(handle);
  if (fault != HandedDownFault::kNone || !CallerLine().UseHandedDown(handle)) {
    NoteHandleRefused(handle, fault);
    return;
  }
  if (commType == 2) {
    CallerLine().UseTelnet(false);
  }
}
