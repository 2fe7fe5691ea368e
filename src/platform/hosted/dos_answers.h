// What a hosted program answers for the DOS and multitasker services the kit
// asks through the gate: plain DOS 6.22 with no multitasker, so the kit gives
// its time slices to IdleSlice, where the program's own wait takes over.
#pragma once
#include <stdint.h>

#include "platform/gate.h"

// Interrupt 21h (2B01h, the DESQview question: refused; 30h: DOS 6.22) and
// 2Fh (1600h: no Windows); other calls are left as they are. 15h and the
// slice release of 2Fh need no answer.
void AnswerDosCall(uint8_t number, Registers* regs);
