// The line reader for every text file the door reads: a CR ends a line and an
// LF right after it is skipped (an LF alone is an ordinary character, unless
// the backend found no CR at all in the file, then LF ends lines), character 26
// ends the file, a line keeps its first 255 characters and the rest is
// skipped, lines missing at the end read as empty.
#pragma once
#include <stdint.h>

#include "platform/files.h"
#include "util/text_utils.h"

struct TextFile {
  FileHandle file;
  uint8_t buffer[256];
  uint16_t pos;
  uint16_t count;
  bool atEnd;       // end of file or character 26 seen
  bool skipLf;      // the last line ended in CR: an LF next is part of that end
};

// 0 or the DOS error number of the open.
uint8_t TextOpen(TextFile* tf, const Str255& name);
// The next line; empty at the end. A read error stops the program (RunError).
void TextReadLine(TextFile* tf, Str255* line);
void TextClose(TextFile* tf);
