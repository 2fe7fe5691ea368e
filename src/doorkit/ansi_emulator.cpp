#include "doorkit/ansi_emulator.h"

// Stand-ins: the emulator is not built yet.
void AnsiLocalWrite(const Str255&) {}
void AnsiLocalChar(uint8_t) {}
void AnsiLocalCommand(uint8_t) {}
