#include "platform/hosted/screen_diff.h"

#include "util/cp437.h"

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to
// the ANSI colour digits (black, red, green, yellow, blue, magenta, cyan, white).
constexpr char kAnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

void AppendNumber(DrawBuffer* out, int n) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0 && count < 11);
  while (count > 0) {
    DrawAppend(out, &digits[--count], 1);
  }
}

size_t TextLength(const char* text) {
  size_t n = 0;
  while (text[n] != '\0') {
    ++n;
  }
  return n;
}

// Moves the shown page rows as little as brings the cursor's row among them;
// the sysop sees where the door waits (a key prompt on row 23, say).
void FollowCursorRow(ScreenView* view, int cursorRow) {
  const int shown = view->termRows - 1;
  if (view->termRows >= kPageRows || shown < 1 || cursorRow < 1 || cursorRow >= kPageRows) {
    return;
  }
  int top = view->top;
  if (cursorRow < top) {
    top = cursorRow;
  } else if (cursorRow >= top + shown) {
    top = cursorRow - shown + 1;
  }
  if (top != view->top) {
    view->top = top;
    view->valid = false;
  }
}

}  // namespace

void DrawAppend(DrawBuffer* out, const char* bytes, size_t count) {
  for (size_t i = 0; i < count && out->len < kDrawBufferSize; ++i) {
    out->data[out->len++] = bytes[i];
  }
}

void DrawAppendText(DrawBuffer* out, const char* text) {
  DrawAppend(out, text, TextLength(text));
}

void DrawAppendSgr(DrawBuffer* out, uint8_t attr) {
  const uint8_t fore = attr & 0x0F;
  const uint8_t back = (attr >> 4) & 0x07;
  // Bright foregrounds as the bright colours (90-97) rather than bold, which
  // many terminals draw as a heavier font in the dim colour.
  char sgr[16] = {
      '\x1b',          '[', '0', ';', fore >= 8 ? '9' : '3', kAnsiDigit[fore & 7], ';', '4',
      kAnsiDigit[back]};
  size_t len = 9;
  if ((attr & 0x80) != 0) {
    sgr[len++] = ';';
    sgr[len++] = '5';
  }
  sgr[len++] = 'm';
  DrawAppend(out, sgr, len);
}

void DrawAppendCup(DrawBuffer* out, int row, int col) {
  DrawAppendText(out, "\x1b[");
  AppendNumber(out, row);
  DrawAppendText(out, ";");
  AppendNumber(out, col);
  DrawAppendText(out, "H");
}

void DrawAppendGlyph(DrawBuffer* out, uint8_t ch) {
  char utf8[4];
  const size_t len = Cp437ToUtf8(ch, utf8);
  DrawAppend(out, utf8, len);
}

void ScreenViewReset(ScreenView* view, int termRows, int termCols) {
  view->termRows = termRows > 0 ? termRows : kPageRows;
  view->termCols = termCols > 0 ? termCols : kPageCols;
  view->top = 1;
  view->valid = false;
  view->sgr = -1;
  view->cursorRow = 0;
  view->cursorCol = 0;
  view->cursorShown = -1;
}

int TerminalRowOf(const ScreenView& view, int pageRow) {
  if (pageRow < 1 || pageRow > kPageRows) {
    return 0;
  }
  if (view.termRows >= kPageRows) {
    return pageRow;
  }
  // Too few rows: the status line on the last row, page rows from top above.
  if (pageRow == kPageRows) {
    return view.termRows;
  }
  const int termRow = pageRow - view.top + 1;
  return termRow >= 1 && termRow < view.termRows ? termRow : 0;
}

void DrawPageDiff(ScreenView* view, const uint16_t (*page)[kPageCols], uint32_t changedRows,
                  int cursorCol, int cursorRow, bool cursorOn, DrawBuffer* out) {
  FollowCursorRow(view, cursorRow);
  if (!view->valid) {
    changedRows = kAllPageRows;
    DrawAppendText(out, "\x1b[0m\x1b[H\x1b[2J");
    view->sgr = -1;
    view->cursorRow = 1;
    view->cursorCol = 1;
  }
  const int cols = view->termCols < kPageCols ? view->termCols : kPageCols;
  for (int r = 1; r <= kPageRows; ++r) {
    const int termRow = TerminalRowOf(*view, r);
    if (termRow == 0 || (changedRows & (uint32_t{1} << (r - 1))) == 0) {
      continue;
    }
    for (int c = 1; c <= cols; ++c) {
      const uint16_t cell = page[r - 1][c - 1];
      if (view->valid && view->shown[r - 1][c - 1] == cell) {
        continue;
      }
      if (view->cursorRow != termRow || view->cursorCol != c) {
        DrawAppendCup(out, termRow, c);
      }
      const uint8_t attr = static_cast<uint8_t>(cell >> 8);
      if (view->sgr != attr) {
        DrawAppendSgr(out, attr);
        view->sgr = attr;
      }
      DrawAppendGlyph(out, static_cast<uint8_t>(cell & 0xFF));
      view->shown[r - 1][c - 1] = cell;
      view->cursorRow = termRow;
      view->cursorCol = c + 1;
      if (c == view->termCols) {
        view->cursorRow = 0;  // at the right margin the terminal's next step is its own
      }
    }
  }
  view->valid = true;
  const int termRow = TerminalRowOf(*view, cursorRow);
  const bool visible = cursorOn && termRow != 0 && cursorCol >= 1 && cursorCol <= cols;
  if (visible) {
    if (view->cursorRow != termRow || view->cursorCol != cursorCol) {
      DrawAppendCup(out, termRow, cursorCol);
      view->cursorRow = termRow;
      view->cursorCol = cursorCol;
    }
    if (view->cursorShown != 1) {
      DrawAppendText(out, "\x1b[?25h");
      view->cursorShown = 1;
    }
  } else if (view->cursorShown != 0) {
    DrawAppendText(out, "\x1b[?25l");
    view->cursorShown = 0;
  }
}
