/*
 * Turns console calls into cells on the video page and keys into lines of text, all through one
 * shared record of window, cursor and attribute. Callers count columns and rows from the window's
 * corner, while the record holds page positions, so the cursor calls convert between the two.
 * Output passes byte by byte through ConsoleWriteChar, which draws or obeys the byte and then
 * moves the cursor or scrolls. Line input echoes the same way, so typed text wraps and scrolls
 * like printed text.
 */
#include "platform/console.h"

#include "platform/gate.h"
#include "platform/keyboard.h"
#include "platform/video.h"

namespace {

// The window and the cursor in absolute page positions; the cursor always
// lies inside the window, so no cell outside the page is ever touched.
struct ConsoleRecord {
  uint8_t left;
  uint8_t top;
  uint8_t right;
  uint8_t bottom;
  uint8_t col;
  uint8_t row;
  uint8_t attr;
};

constinit ConsoleRecord con = {1, 1, kScreenCols, kScreenRows, 1, 1, 0x07};

constexpr uint8_t kBlank = ' ';
constexpr uint8_t kMaxLine = 255;

// Keeps the record and the video cursor in step. Nothing is checked here: the caller must pass a
// position inside the window.
void MoveTo(uint8_t col, uint8_t row) {
  con.col = col;
  con.row = row;
  VideoSetCursor(col, row);
}

// Works from the top down, so each row is read before it is overwritten. A window of one row
// copies nothing and is only blanked. The cursor stays.
void ScrollUp() {
  for (uint8_t row = con.top; row < con.bottom; ++row) {
    for (uint8_t col = con.left; col <= con.right; ++col) {
      uint16_t cell = VideoGetCell(col, static_cast<uint8_t>(row + 1));
      VideoPutCell(col, row, LowByte(cell), HighByte(cell));
    }
  }
  for (uint8_t col = con.left; col <= con.right; ++col) {
    VideoPutCell(col, con.bottom, kBlank, con.attr);
  }
}

void LineFeed() {
  if (con.row < con.bottom) {
    MoveTo(con.col, static_cast<uint8_t>(con.row + 1));
    return;
  }
  ScrollUp();
}

}  // namespace

void ConsoleInit() {
  con = {1, 1, kScreenCols, kScreenRows, 1, 1, 0x07};
  VideoSetCursor(1, 1);
}

bool ConsoleWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
  // The left and top edges need no upper test of their own, being at most right and bottom.
  if (left == 0 || top == 0 || left > right || top > bottom || right > kScreenCols ||
      bottom > kScreenRows) {
    return false;
  }
  con.left = left;
  con.top = top;
  con.right = right;
  con.bottom = bottom;
  // The old cursor may lie outside the new edges, so it must move with them.
  MoveTo(left, top);
  return true;
}

uint8_t ConsoleWindowLeft() {
  return con.left;
}
uint8_t ConsoleWindowTop() {
  return con.top;
}
uint8_t ConsoleWindowRight() {
  return con.right;
}
uint8_t ConsoleWindowBottom() {
  return con.bottom;
}

uint8_t ConsoleWhereX() {
  return static_cast<uint8_t>(con.col - con.left + 1);
}
uint8_t ConsoleWhereY() {
  return static_cast<uint8_t>(con.row - con.top + 1);
}

void ConsoleGotoXY(uint8_t col, uint8_t row) {
  // Widened before adding so that 255 cannot wrap back into the window.
  int absCol = con.left + col - 1;
  int absRow = con.top + row - 1;
  // Zero needs its own test: it gives the cell just before the window, which the edge tests would
  // let through.
  if (col == 0 || row == 0 || absCol > con.right || absRow > con.bottom) {
    return;
  }
  MoveTo(static_cast<uint8_t>(absCol), static_cast<uint8_t>(absRow));
}

uint8_t ConsoleTextAttr() {
  return con.attr;
}
void ConsoleSetTextAttr(uint8_t attr) {
  con.attr = attr;
}

void ConsoleTextColor(uint8_t colour) {
  uint8_t background = con.attr & 0x70;
  if (colour > 15) {
    // Colour 20 over attribute 17h gives 10h + 04h + 80h = 94h.
    con.attr = static_cast<uint8_t>(background | (colour & 0x0F) | 0x80);
    return;
  }
  con.attr = static_cast<uint8_t>(background | colour);
}

void ConsoleTextBackground(uint8_t colour) {
  // Colour 9 keeps only its low bits, 1, so attribute 07h becomes 17h.
  con.attr = static_cast<uint8_t>((con.attr & 0x8F) | ((colour & 0x07) << 4));
}

void ConsoleClrScr() {
  for (uint8_t row = con.top; row <= con.bottom; ++row) {
    for (uint8_t col = con.left; col <= con.right; ++col) {
      VideoPutCell(col, row, kBlank, con.attr);
    }
  }
  MoveTo(con.left, con.top);
}

void ConsoleClrEol() {
  for (uint8_t col = con.col; col <= con.right; ++col) {
    VideoPutCell(col, con.row, kBlank, con.attr);
  }
}

void ConsoleWriteChar(uint8_t ch) {
  switch (ch) {
    case 13:
      MoveTo(con.left, con.row);
      return;
    case 10:
      LineFeed();
      return;
    case 8:
      if (con.col > con.left) {
        MoveTo(static_cast<uint8_t>(con.col - 1), con.row);
      }
      return;
    case 7:
      SpeakerBell();
      return;
    default:
      break;
  }
  VideoPutCell(con.col, con.row, ch, con.attr);
  if (con.col < con.right) {
    MoveTo(static_cast<uint8_t>(con.col + 1), con.row);
    return;
  }
  // The wrap comes as soon as the last column is filled, so a character drawn in the window's
  // bottom right cell scrolls it at once.
  MoveTo(con.left, con.row);
  LineFeed();
}

void ConsoleWrite(const Str255& s) {
  for (uint8_t i = 0; i < s.len; ++i) {
    ConsoleWriteChar(s.text[i]);
  }
}

void ConsoleWriteLn() {
  ConsoleWriteChar(13);
  ConsoleWriteChar(10);
}

void ConsoleReadLine(Str255* line) {
  line->len = 0;
  while (KeyboardWait()) {
    uint8_t ch = KeyboardRead();
    if (ch == 0) {
      // An extended key: its scan code follows and means nothing here.
      if (KeyboardWait()) {
        // Left unread, the scan code would be taken as typed text: 72 as H.
        KeyboardRead();
      }
      continue;
    }
    if (ch == 13) {
      ConsoleWriteLn();
      return;
    }
    // DEL counts as Backspace: many terminals send it for that key.
    if (ch == 8 || ch == 127) {
      if (line->len > 0) {
        --line->len;
        // A backspace only moves the cursor, so a blank covers the character and a second
        // backspace returns.
        ConsoleWriteChar(8);
        ConsoleWriteChar(kBlank);
        ConsoleWriteChar(8);
      }
      continue;
    }
    // Dropped keys are not echoed, so the screen shows just what is kept. Enter and Backspace are
    // handled above and still work on a full line.
    if (ch < 32 || line->len >= kMaxLine) {
      continue;
    }
    line->text[line->len++] = ch;
    ConsoleWriteChar(ch);
  }
}

bool ConsoleKeyPressed() {
  return KeyboardAvailable();
}

uint8_t ConsoleReadKey() {
  if (KeyboardWait()) {
    return KeyboardRead();
  }
  // Nothing will ever come: Enter lets any prompt go on instead of hanging.
  return 13;
}

void ConsoleSound(uint16_t hz) {
  SpeakerTone(hz);
}
void ConsoleNoSound() {
  SpeakerOff();
}
