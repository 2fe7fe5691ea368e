#include "doorkit/output.h"

// Stand-ins: the output layer is not built yet.
void SendRaw(const Str255&) {}
void SendLine(const Str255&) {}
void NewLine() {}
void PipeWrite(const Str255&) {}
void PipeWriteLn(const Str255&) {}
void SetFore(uint8_t) {}
void SetBack(uint8_t) {}
void SetColours(uint8_t, uint8_t) {}
void MoveCursor(uint8_t, uint8_t) {}
void ClearScreen() {}
void ClearToEol() {}
