#include "doorkit/drop_files.h"

// Stand-ins: the drop-file readers and the log-in are not built yet.
void ReadDoorSys() {}
void ReadDorinfo() {}
void LocalLogin() {}
