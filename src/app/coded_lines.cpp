#include "app/coded_lines.h"

// Stand-ins: not built yet.
void PrintCodedLine(const Str255&) {}
void PrintPipeLine(const Str255&) {}
void PrintBacktickLine(const Str255&) {}
