#include "platform/host/caller_line.h"

// Stand-in: no caller's line yet, so no FOSSIL driver answers.
void CallerLineFossil(Registers*) {}
int CallerLineInputFd() { return -1; }
int CallerLineOutputFd() { return -1; }
bool CallerLineWantsWrite() { return false; }
void CallerLinePump(bool, bool) {}
void CallerLineFlush() {}
uint32_t CallerLineActivity() { return 0; }
void CallerLineHangUp() {}
void CallerLineRelease() {}
bool CallerLineIsFd(int) { return false; }
