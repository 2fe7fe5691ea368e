// The kit's stop on a start-up failure the sysop must mend.
#pragma once

#include "util/text_utils.h"

// Light red message on the local console, four tones, a second, exit code 1.
[[noreturn]] void FatalDoorError(const Str255& message);
