// Configured lines with pipe or backtick colour codes.
#pragma once

#include "util/text_utils.h"

// Chooses the notation by the first character: '|' pipe, '`' backtick, else plain.
void PrintCodedLine(const Str255& line);
void PrintPipeLine(const Str255& line);
void PrintBacktickLine(const Str255& line);
