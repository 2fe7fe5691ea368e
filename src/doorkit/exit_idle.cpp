#include "doorkit/exit_idle.h"

// Stand-ins: inactivity and the exit handler are not built yet.
void ResetIdleTimer() {}
int32_t IdleSeconds() { return 0; }
void CheckInactivity() {}
void DoorExitProc() {}
