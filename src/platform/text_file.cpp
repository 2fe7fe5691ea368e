#include "platform/text_file.h"

// Stand-in: the line reader is not built yet.
uint8_t TextOpen(TextFile*, const Str255&) { return 2; }
void TextReadLine(TextFile*, Str255* line) { line->len = 0; }
void TextClose(TextFile*) {}
