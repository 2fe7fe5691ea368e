// The caller's line of this process: the line driver over standard input
// and output (or the descriptor a board handed down), served as the FOSSIL
// port behind interrupt 14h.
#pragma once

#include "platform/gate.h"
#include "platform/host/line_driver.h"

// The one line; its calls from signal handlers (HangUp, EndRequested) are
// async-signal-safe.
LineDriver& CallerLine();
// True when fd names the caller's line: the descriptor handed down, or else
// standard input or output (then not the board's console beside a
// handed-down line).
bool CallersLineFile(int fd);
// Interrupt 14h: the FOSSIL functions the door uses, on the caller's line.
void CallerLineFossil(Registers* regs);
