// Draws the 80x25 page on a terminal by differences: only changed cells are
// sent, each as its CP437 glyph in UTF-8 (never a control byte), colours as
// SGR, cursor moves as CUP. A terminal with fewer rows than the page shows
// the status line (row 25) on its last row and as many page rows above it as
// fit, scrolled so that the cursor's row is among them; one narrower than the
// page shows the left columns.
#pragma once
#include <stddef.h>
#include <stdint.h>

inline constexpr int kPageCols = 80;
inline constexpr int kPageRows = 25;
// Rows of the page as bits, row r as bit r-1.
inline constexpr uint32_t kAllPageRows = (uint32_t{1} << kPageRows) - 1;
// Bounds a whole repaint: per cell at most a CUP, an SGR and a 3-byte glyph.
inline constexpr size_t kDrawBufferSize = 65536;

struct DrawBuffer {
  char data[kDrawBufferSize];
  size_t len;
};

// Appends bytes; what does not fit is cut (never overflows).
void DrawAppend(DrawBuffer* out, const char* bytes, size_t count);
void DrawAppendText(DrawBuffer* out, const char* text);
// The SGR that sets a PC attribute: foreground 0-15 (8-15 as bright colours),
// background 0-7, blink bit 7.
void DrawAppendSgr(DrawBuffer* out, uint8_t attr);
// A cursor move to a terminal row and column (CUP).
void DrawAppendCup(DrawBuffer* out, int row, int col);
// The glyph of a CP437 character as UTF-8.
void DrawAppendGlyph(DrawBuffer* out, uint8_t ch);

// What the terminal shows, as far as the drawing knows.
struct ScreenView {
  uint16_t shown[kPageRows][kPageCols];  // attr << 8 | ch, as last drawn
  int termRows;
  int termCols;
  int top;        // the first page row shown (1 unless rows are too few)
  bool valid;     // false: the next draw clears the terminal and repaints all
  int sgr;        // the terminal's current attribute, -1 unknown
  int cursorRow;  // the terminal's cursor, 0 unknown
  int cursorCol;
  int cursorShown;  // 1 shown, 0 hidden, -1 unknown
};

// A new terminal or a new size (0 or less: 80x25): the next draw repaints.
void ScreenViewReset(ScreenView* view, int termRows, int termCols);
// Terminal row that shows page row r (1-25), 0 when that row is not shown.
int TerminalRowOf(const ScreenView& view, int pageRow);
// Appends what brings the terminal from the view to page and cursor (1-based;
// a cursor outside what is shown, or cursorOn false, hides it); updates view.
// Only the rows in changedRows can differ from the view (a step of the
// spinner compares one row, not the page); a repaint draws them all. On a
// terminal with too few rows the shown rows first move, repainting all, when
// the cursor's row is not among them.
void DrawPageDiff(ScreenView* view, const uint16_t (*page)[kPageCols], uint32_t changedRows,
                  int cursorCol, int cursorRow, bool cursorOn, DrawBuffer* out);
