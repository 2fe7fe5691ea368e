#include "doorkit/ansi_emulator.h"

#include "doorkit/door_state.h"
#include "doorkit/fossil.h"
#include "platform/console.h"

namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kTab = 9;
constexpr uint8_t kFormFeed = 12;

// The kit's local text window; row 25 belongs to the status line.
constexpr uint8_t kKitTop = 1;
constexpr uint8_t kKitBottom = 24;
constexpr uint8_t kScreenRight = 80;
constexpr int kMaxSgrParams = 4;

// ANSI colour digit (30-37, 40-47 less the tens) to PC colour.
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool IsCsiFinal(uint8_t ch) {
  switch (ch) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'J':
    case 'K':
    case 'f':
    case 'm':
    case 'n':
    case 'r':
    case 's':
    case 'u':
      return true;
    default:
      return false;
  }
}

void ResetSequence() {
  DoorState.Ansi.InEscape = false;
  DoorState.Ansi.InCsi = false;
  DoorState.Ansi.SeqText.len = 0;
}

// The target is cut to 8 bits; the console refuses one outside the window.
void MoveTo(int col, int row) {
  ConsoleGotoXY(static_cast<uint8_t>(col & 0xFF), static_cast<uint8_t>(row & 0xFF));
}

// A count for A B C D: at least 1.
int CountOf(const Str255& p) {
  const int n = StrToInt(p);
  return n < 1 ? 1 : n;
}

uint8_t WindowWidth() {
  return static_cast<uint8_t>(ConsoleWindowRight() - ConsoleWindowLeft() + 1);
}

uint8_t WindowHeight() {
  return static_cast<uint8_t>(ConsoleWindowBottom() - ConsoleWindowTop() + 1);
}

// Blanks columns 1..last of row with the current attribute; the cursor is
// left at the end of the blanks or at the start of the row.
void BlankRowTo(uint8_t row, uint8_t last) {
  ConsoleGotoXY(1, row);
  if (last >= WindowWidth()) {
    ConsoleClrEol();
    return;
  }
  for (uint8_t col = 1; col <= last; ++col) {
    ConsoleWriteChar(' ');
  }
}

void WriteTab() {
  // At most one tab stop's worth: a window narrower than 8 columns never
  // reaches a multiple of 8 and must not hold the door in a loop.
  ConsoleWriteChar(' ');
  for (int spaces = 1; spaces < 8 && ConsoleWhereX() % 8 != 0; ++spaces) {
    ConsoleWriteChar(' ');
  }
}

void SaveCursorAndAttr() {
  DoorState.Ansi.SavedCol = ConsoleWhereX();
  DoorState.Ansi.SavedRow = ConsoleWhereY();
  DoorState.Ansi.SavedAttr = ConsoleTextAttr();
}

void RestoreCursorAndAttr() {
  ConsoleGotoXY(DoorState.Ansi.SavedCol, DoorState.Ansi.SavedRow);
  ConsoleSetTextAttr(DoorState.Ansi.SavedAttr);
}

void EscapeChar(uint8_t ch) {
  const uint8_t c = ConsoleWhereX();
  const uint8_t r = ConsoleWhereY();
  DoorState.Ansi.InEscape = false;
  switch (ch) {
    case '[':  // CSI, control sequence introducer
      DoorState.Ansi.InEscape = true;
      DoorState.Ansi.InCsi = true;
      DoorState.Ansi.SeqText.len = 0;
      return;
    case 'A':  // cursor up one row (VT52 style)
      MoveTo(c, r - 1);
      return;
    case 'B':  // cursor down one row
      MoveTo(c, r + 1);
      return;
    case 'C':  // cursor right one column
      MoveTo(c + 1, r);
      return;
    case 'H':  // cursor home
      ConsoleGotoXY(1, 1);
      return;
    case 'K':  // erase to end of line
      ConsoleClrEol();
      return;
    case '7':  // DECSC, save cursor and attribute
      SaveCursorAndAttr();
      return;
    case '8':  // DECRC, restore cursor and attribute
      RestoreCursorAndAttr();
      return;
    default:  // anything else, ESC included, is swallowed
      return;
  }
}

void CsiChar(uint8_t ch) {
  if (DoorState.Ansi.SeqText.len < kStr255Max) {
    StrAppendChar(DoorState.Ansi.SeqText, ch);
  }
  if (!IsCsiFinal(ch)) {
    return;
  }
  AnsiLocalCommand(ch);
  ResetSequence();
}

void ApplySgr(int16_t param) {
  AnsiEmuState& a = DoorState.Ansi;
  if (param == 0) {
    a.EmuBold = false;
    a.EmuFore = 7;
    a.EmuBack = 0;
  } else if (param == 1) {
    a.EmuBold = true;
  } else if (param == 2) {
    a.EmuBold = false;
  } else if (param == 4) {
    a.EmuFore = 1;
    a.EmuBold = false;
  } else if (param == 7) {
    a.EmuBack = 7;
    if (a.EmuFore == 7) {
      a.EmuFore = 0;
    }
  } else if (param >= 30 && param <= 37) {
    a.EmuFore = kAnsiToPc[param - 30];
  } else if (param >= 40 && param <= 47) {
    a.EmuBack = kAnsiToPc[param - 40];
  }
  // The bright bit is kept in EmuFore itself, so "2" stops later colours from
  // turning bright but leaves a bright colour in force as it is.
  if (a.EmuBold) {
    a.EmuFore = static_cast<uint8_t>(a.EmuFore | 8);
  }
  ConsoleTextColor(a.EmuFore);
  ConsoleTextBackground(a.EmuBack);
}

// SGR: fields separated by ";", an empty one reads as 0. Only the first four
// are kept and applied; later ones are ignored, as a terminal with room for
// four would do.
void SelectGraphicRendition(const Str255& p) {
  AnsiEmuState& a = DoorState.Ansi;
  for (int16_t& param : a.Params) {
    param = 0;
  }
  a.ParamCount = 1;
  for (int i = 1; i <= p.len; ++i) {
    if (StrAt(p, i) == ';') {
      ++a.ParamCount;
    }
  }
  Str255 rest = p;
  const int used = a.ParamCount < kMaxSgrParams ? a.ParamCount : kMaxSgrParams;
  for (int i = 0; i < used; ++i) {
    a.Params[i] = StrToInt(SplitAt(';', rest));
  }
  for (int i = 0; i < used; ++i) {
    ApplySgr(a.Params[i]);
  }
}

// Erase in display from the cursor to the end of the window, or from the
// window's start to the cursor. Measured from the window, so the status
// line below it is never touched; cursor and attribute stay as they are.
void EraseBelow(uint8_t c, uint8_t r) {
  ConsoleClrEol();
  for (int row = r + 1; row <= WindowHeight(); ++row) {
    BlankRowTo(static_cast<uint8_t>(row), WindowWidth());
  }
  ConsoleGotoXY(c, r);
}

void EraseAbove(uint8_t c, uint8_t r) {
  for (int row = 1; row < r; ++row) {
    BlankRowTo(static_cast<uint8_t>(row), WindowWidth());
  }
  BlankRowTo(r, c);
  ConsoleGotoXY(c, r);
}

// Scroll region, taken as rows of the kit's window (1-24): missing or zero
// ends give its first and last row, so ESC "[r" brings the full window back.
// A region that does not fit is refused; an accepted one homes the cursor.
void SetScrollRegion(const Str255& p) {
  Str255 rest = p;
  const bool hasTop = StrPos(';', p) != 0;
  int top = hasTop ? StrToInt(SplitAt(';', rest)) : 0;
  int bottom = StrToInt(rest);
  if (top == 0) {
    top = kKitTop;
  }
  if (bottom == 0) {
    bottom = kKitBottom;
  }
  if (top < kKitTop || bottom > kKitBottom || top > bottom) {
    return;
  }
  ConsoleWindow(1, static_cast<uint8_t>(top), kScreenRight, static_cast<uint8_t>(bottom));
}

void SendPositionReport(uint8_t c, uint8_t r) {
  if (DoorState.LocalMode) {
    return;
  }
  Str255 report = StrOf("\x1b[");
  StrAppend(report, WordToStr(r));
  StrAppendChar(report, ';');
  StrAppend(report, WordToStr(c));
  StrAppendChar(report, 'R');
  FossilSend(report);
}

void CursorPosition(const Str255& p) {
  Str255 rest = p;
  int row = 0;
  int col = 1;
  if (StrPos(';', p) != 0) {
    row = StrToInt(SplitAt(';', rest));
    col = StrToInt(rest);
  } else {
    row = StrToInt(p);
  }
  if (row < 1) {
    row = 1;
  }
  if (col < 1) {
    col = 1;
  }
  if (col > 80 || row > 25) {
    return;
  }
  MoveTo(col, row);
}

}  // namespace

void AnsiLocalWrite(const Str255& s) {
  for (int i = 0; i < s.len; ++i) {
    AnsiLocalChar(s.text[i]);
  }
}

void AnsiLocalChar(uint8_t ch) {
  if (DoorState.Ansi.InCsi) {
    CsiChar(ch);
    return;
  }
  if (DoorState.Ansi.InEscape) {
    EscapeChar(ch);
    return;
  }
  switch (ch) {
    case kEsc:
      DoorState.Ansi.InEscape = true;
      return;
    case kTab:  // HT, to the next multiple of 8, at least one column on
      WriteTab();
      return;
    case kFormFeed:  // FF, clears the window
      ConsoleClrScr();
      return;
    default:
      ConsoleWriteChar(ch);
      return;
  }
}

void AnsiLocalCommand(uint8_t final) {
  Str255 p = DoorState.Ansi.SeqText;
  if (p.len > 0) {
    --p.len;  // the final, or the last kept character of an over-long sequence
  }
  const uint8_t c = ConsoleWhereX();
  const uint8_t r = ConsoleWhereY();
  switch (final) {
    case 'A':  // CUU, cursor up
      MoveTo(c, r - CountOf(p));
      return;
    case 'B':  // CUD, cursor down
      MoveTo(c, r + CountOf(p));
      return;
    case 'C':  // CUF, cursor forward
      MoveTo(c + CountOf(p), r);
      return;
    case 'D': {  // CUB, cursor back: nothing when it would pass column 1
      const int n = CountOf(p);
      if (c - n >= 1) {
        MoveTo(c - n, r);
      }
      return;
    }
    case 'H':  // CUP, cursor position (row;column)
    case 'f':  // HVP, the same
      CursorPosition(p);
      return;
    case 'J': {  // ED, erase in display
      const int mode = StrToInt(p);
      if (mode == 2) {
        ConsoleClrScr();  // and home, as BBS terminals do
      } else if (mode == 0) {
        EraseBelow(c, r);
      } else if (mode == 1) {
        EraseAbove(c, r);
      }
      return;
    }
    case 'K':  // EL, erase to end of line whatever the mode
      ConsoleClrEol();
      return;
    case 'm':  // SGR, select graphic rendition
      SelectGraphicRendition(p);
      return;
    case 'n':  // DSR, answered with the cursor position report whatever asked
      SendPositionReport(c, r);
      return;
    case 'r':  // DECSTBM, scroll region as a window of the kit's rows
      SetScrollRegion(p);
      return;
    case 's':  // SCOSC, save cursor (shares the slot of ESC 7)
      DoorState.Ansi.SavedCol = c;
      DoorState.Ansi.SavedRow = r;
      return;
    case 'u':  // SCORC, restore cursor
      ConsoleGotoXY(DoorState.Ansi.SavedCol, DoorState.Ansi.SavedRow);
      return;
    default:
      return;
  }
}
