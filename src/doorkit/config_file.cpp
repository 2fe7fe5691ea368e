#include "doorkit/config_file.h"

// Stand-in: the configuration reader is not built yet.
void ReadDoorConfig() {}
