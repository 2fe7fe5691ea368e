#include "app/app_config.h"

// Stand-in: not built yet.
void ReadAppConfig() {}
