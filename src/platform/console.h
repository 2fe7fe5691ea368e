// The local text console: a window over the 80x25 page, the cursor within it,
// the text attribute, character and line output, line input and keys.
// Implemented once over the video page and the keyboard of a backend.
#pragma once
#include <stdint.h>

#include "util/text_utils.h"

// Resets the window to the whole screen, the cursor to (1,1), attribute 07h.
void ConsoleInit();

// Window in absolute columns and rows. Refused (false, nothing changes) when
// reversed, starting at 0 or reaching past the screen; an accepted window
// homes the cursor.
bool ConsoleWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom);
uint8_t ConsoleWindowLeft();
uint8_t ConsoleWindowTop();
uint8_t ConsoleWindowRight();
uint8_t ConsoleWindowBottom();

// Cursor column and row within the window, from 1.
uint8_t ConsoleWhereX();
uint8_t ConsoleWhereY();
// Moves within the window; a target outside it leaves the cursor where it is.
void ConsoleGotoXY(uint8_t col, uint8_t row);

// The attribute byte: foreground bits 0-3, background 4-6, blink bit 7.
uint8_t ConsoleTextAttr();
void ConsoleSetTextAttr(uint8_t attr);
// 0-15: that foreground, blink off; above 15: its low four bits, blink on.
void ConsoleTextColor(uint8_t colour);
// The low three bits become the background; foreground and blink untouched.
void ConsoleTextBackground(uint8_t colour);

// Clears the window with the current attribute and homes the cursor.
void ConsoleClrScr();
// Clears from the cursor to the window's right edge; the cursor stays.
void ConsoleClrEol();

// CR: left edge. LF: down a row, scrolling the window at its bottom. BS: left
// a column unless at the left edge, erasing nothing. BEL: the bell. Any other
// byte is drawn as its CP437 glyph; the cursor advances, wrapping at the right
// edge and scrolling at the bottom.
void ConsoleWriteChar(uint8_t ch);
void ConsoleWrite(const Str255& s);
// CR LF.
void ConsoleWriteLn();

// A line the console alone shows (start-up errors, the hang-up and time-up
// lines, the help): written as text and a line end. A backend that shows the
// page nowhere passes such lines on where the sysop sees them.
enum class PlainLineKind : uint8_t {
  kDiagnostic,  // errors and notices
  kReport,      // the help screen: the program's own output
};
void ConsolePlainLine(const Str255& s, PlainLineKind kind = PlainLineKind::kDiagnostic);
// A line the page already shows, as the caller got it (the inactivity end):
// a backend that shows the page nowhere passes it on as it would a plain
// line, so every end is told to the sysop.
void ConsoleEchoLine(const Str255& s);

// Why the door took a way the sysop must mend, for the board's log alone
// (never the caller's line or the page): a backend that keeps such a log
// words the note there; the others drop it.
enum class LogNote : uint8_t {
  kUnknownModeWord,  // word 2 is neither ADOPT nor THANKS: the error screen follows
};
void ConsoleLogNote(LogNote note);

// The run's mode is known: in local mode the sysop sits at the caller's
// terminal. A backend decides from this where the page is shown.
void ConsoleAttach(bool localMode);

// Reads a line from the keyboard with echo: Backspace removes the last
// character, Enter ends, at most 255 characters are kept. A keyboard that
// ends ends the line.
void ConsoleReadLine(Str255* line);

bool ConsoleKeyPressed();
// Waits for and returns the next key (extended keys as 0, then the scan code);
// a keyboard that has ended reads as Enter (13).
uint8_t ConsoleReadKey();

void ConsoleSound(uint16_t hz);
void ConsoleNoSound();
