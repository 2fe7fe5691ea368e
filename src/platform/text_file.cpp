#include "platform/text_file.h"

#include "platform/process.h"

namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kEndOfFile = 26;

// The next byte of the file, refilling the buffer as needed; false at the end
// of the file or at character 26.
bool NextByte(TextFile* tf, uint8_t* ch) {
  if (tf->atEnd) {
    return false;
  }
  if (tf->pos >= tf->count) {
    uint16_t got = 0;
    uint8_t error = FileRead(&tf->file, tf->buffer, sizeof tf->buffer, &got);
    if (error != 0) {
      TextClose(tf);
      RunError(error);
    }
    tf->pos = 0;
    tf->count = got;
    if (got == 0) {
      tf->atEnd = true;
      return false;
    }
  }
  *ch = tf->buffer[tf->pos++];
  if (*ch == kEndOfFile) {
    tf->atEnd = true;
    return false;
  }
  return true;
}

}  // namespace

uint8_t TextOpen(TextFile* tf, const Str255& name) {
  tf->pos = 0;
  tf->count = 0;
  tf->skipLf = false;
  tf->atEnd = false;
  tf->file.id = -1;
  tf->file.lfLineEnds = false;
  uint8_t error = FileOpenRead(name, &tf->file);
  if (error != 0) {
    tf->file.id = -1;
    tf->atEnd = true;
  }
  return error;
}

void TextReadLine(TextFile* tf, Str255* line) {
  line->len = 0;
  uint8_t lineEnd = tf->file.lfLineEnds ? kLf : kCr;
  uint8_t ch = 0;
  while (NextByte(tf, &ch)) {
    if (tf->skipLf) {
      tf->skipLf = false;
      if (ch == kLf) {
        continue;
      }
    }
    if (ch == lineEnd) {
      tf->skipLf = (lineEnd == kCr);
      return;
    }
    // Past 255 characters the rest of the line is read and dropped.
    if (line->len < kStr255Max) {
      line->text[line->len++] = ch;
    }
  }
}

void TextClose(TextFile* tf) {
  if (tf->file.id != -1) {
    FileClose(&tf->file);
  }
  tf->file.id = -1;
  tf->atEnd = true;
}
