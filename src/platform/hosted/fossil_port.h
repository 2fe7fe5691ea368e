// The FOSSIL driver's registers over a hosted program's line (line.h):
// interrupt 14h's calls (00h-1Eh) read from the registers, the line's state
// packed into the status word. The one place where registers meet a line.
#pragma once

#include "platform/gate.h"
#include "platform/hosted/line.h"

// One call on line: AH the function, AL and CX its arguments, the answer in
// AX. 04h (and the line set-ups 00h and 1Eh) find the line; 04h answers 1954h
// when there is one. Until a line is found every other call does nothing.
// 01h waits for room (Line::AwaitRoom), 08h until the output is out.
void FossilPortCall(Line* line, Registers* regs);
