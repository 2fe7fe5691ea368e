#include "platform/hosted/dos_answers.h"

void AnswerDosCall(uint8_t number, Registers* regs) {
  if (number == 0x21) {
    if (regs->ax == 0x2B01) {
      regs->ax = MakeWord(HighByte(regs->ax), 0xFF);  // the date is refused: no DESQview
    } else if (HighByte(regs->ax) == 0x30) {
      regs->ax = MakeWord(22, 6);  // DOS 6.22
    }
  } else if (number == 0x2F && regs->ax == 0x1600) {
    regs->ax = MakeWord(HighByte(regs->ax), 0);  // no Windows
  }
}
