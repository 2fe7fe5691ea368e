#include "app/app_state.h"
#include "platform/process.h"

AppStateRecord AppState;

// Stand-in: the entry is not built yet.
void AppMain() { Halt(0); }
void ShowHelp() {}
