#include "doorkit/fossil.h"

// Stand-ins: no serial link yet.
bool FossilInit() { return false; }
void FossilSend(const Str255&) {}
bool FossilCarrier() { return false; }
bool FossilCharReady() { return false; }
void FossilReadChar(uint8_t* ch) { *ch = 0; }
bool FossilGetIfReady(uint8_t*) { return false; }
void FossilLowerDtr() {}
void FossilFlushOutput() {}
void FossilPurgeOutput() {}
void FossilDeinit() {}
