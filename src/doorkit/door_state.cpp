#include "doorkit/door_state.h"

DoorStateRecord DoorState;

// Stand-in: start-up not built yet.
void DoorKitInit() {}
void DoorStart() {}
void ScanDoorOptions() {}
void ReadDropFile() {}
void FatalDoorError(const Str255&) { Halt(1); }
