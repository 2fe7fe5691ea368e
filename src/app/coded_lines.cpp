#include "app/coded_lines.h"

#include "doorkit/output.h"

namespace {

// Plain characters between codes are gathered and sent as one run: the caller
// receives the same bytes as when they go one by one, in fewer calls.
void Flush(Str255& run) {
  if (run.len > 0) {
    SendRaw(run);
    run.len = 0;
  }
}

// The emulator answers a status request (ESC "[6n") when it reads the "n",
// and the answer must reach the caller right after that "n", as it does when
// each character is sent alone; so a run ends at every "n".
void AddToRun(Str255& run, uint8_t ch) {
  StrAppendChar(run, ch);
  if (ch == 'n') {
    Flush(run);
  }
}

// Foreground for the one-character backtick codes; 0 means no colour.
uint8_t BacktickFore(uint8_t ch) {
  if (ch >= '1' && ch <= '9') {
    return static_cast<uint8_t>(ch - '0');
  }
  switch (ch) {
    case '0':
      return 10;
    case '!':
      return 11;
    case '@':
      return 12;
    case '#':
      return 13;
    case '$':
      return 14;
    case '%':
      return 15;
    case '^':
      return 16;
    case 'b':
      return 20;
    case 'y':
      return 30;
    default:
      return 0;
  }
}

}  // namespace

void PrintCodedLine(const Str255& line) {
  uint8_t first = StrAt(line, 1);
  if (first == '|') {
    PrintPipeLine(line);
    return;
  }
  if (first == '`') {
    PrintBacktickLine(line);
    return;
  }
  if (line.len > 0) {
    SendRaw(line);
  }
}

void PrintPipeLine(const Str255& line) {
  Str255 run{};
  int i = 1;
  while (i <= line.len) {
    uint8_t ch = StrAt(line, i);
    if (ch != '|') {
      AddToRun(run, ch);
      ++i;
      continue;
    }
    Flush(run);
    // The bar and up to two characters after it are always consumed; text
    // that is no number reads as 0 and does nothing.
    int16_t value = StrToInt(StrCopy(line, i + 1, 2));
    if (value >= 1 && value <= 15) {
      SetFore(static_cast<uint8_t>(value));
    } else if (value >= 16 && value <= 23) {
      SetBack(static_cast<uint8_t>(value - 16));
    }
    i += 3;
  }
  Flush(run);
}

void PrintBacktickLine(const Str255& line) {
  Str255 run{};
  int i = 1;
  while (i <= line.len) {
    uint8_t ch = StrAt(line, i);
    if (ch != '`') {
      AddToRun(run, ch);
      ++i;
      continue;
    }
    Flush(run);
    if (i + 1 > line.len) {
      return;  // a lone backtick at the end
    }
    uint8_t code = StrAt(line, i + 1);
    if (code != 'r') {
      // A character outside the table goes with the backtick. A bar is no
      // exception: "`|12" changes nothing and prints "12", as configured lines
      // written for this printer expect.
      uint8_t fore = BacktickFore(code);
      if (fore != 0) {
        SetFore(fore);
      }
      i += 2;
      continue;
    }
    if (i + 2 > line.len) {
      return;  // background code cut short
    }
    uint8_t back = StrAt(line, i + 2);
    if (back >= '0' && back <= '8') {
      SetBack(static_cast<uint8_t>(back - '0'));
      i += 3;
      continue;
    }
    if (back != 'r') {
      i += 3;  // "`r9" and "`r" + letter: no colour
      continue;
    }
    if (i + 3 > line.len) {
      return;
    }
    uint8_t digit = StrAt(line, i + 3);
    SetBack(digit >= '0' && digit <= '9' ? static_cast<uint8_t>(digit - '0') : 0);
    i += 4;
  }
  Flush(run);
}
