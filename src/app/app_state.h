// The application's state and its entry.
#pragma once

#include "util/text_utils.h"

struct AppStateRecord {
  Str255 DoorName;
  Str255 StepDelayText;
  Str255 AdoptLines[10];
  Str255 ThanksLines[5];
  Str255 UserLines[3];
};

// Zero at load.
extern AppStateRecord AppState;

// The program's main body; always ends the process itself.
[[noreturn]] void AppMain();
// The nine help lines, on the local console only.
void ShowHelp();
