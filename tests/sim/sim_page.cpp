// The 80x25 cell page and the visible cursor.
#include "platform/video.h"
#include "sim.h"
#include "sim_machine.h"

using sim::detail::M;

namespace {

// Columns and rows count from 1, so (1,1) is the first cell and a 0 is off the page; callers
// subtract 1 only once this has passed.
bool OnPage(int col, int row) {
  return col >= 1 && col <= kScreenCols && row >= 1 && row <= kScreenRows;
}

}  // namespace

void VideoPutCell(uint8_t col, uint8_t row, uint8_t ch, uint8_t attr) {
  if (!OnPage(col, row)) {
    return;
  }
  // Attribute in the high byte, character in the low: 'A' in 0x07 is stored as 0x0741.
  M().cells[row - 1][col - 1] = static_cast<uint16_t>(attr << 8 | ch);
}

uint16_t VideoGetCell(uint8_t col, uint8_t row) {
  return OnPage(col, row) ? M().cells[row - 1][col - 1] : 0;
}

// Has no range check, unlike the cell calls.
void VideoSetCursor(uint8_t col, uint8_t row) {
  M().cursorCol = col;
  M().cursorRow = row;
}

namespace sim {

namespace detail {

void ClearPage() {
  for (auto& row : M().cells) {
    for (auto& cell : row) {
      // A space (0x20) in attribute 0x07, light grey on black.
      cell = 0x0720;
    }
  }
}

}  // namespace detail

uint8_t CharAt(int col, int row) {
  return OnPage(col, row) ? LowByte(M().cells[row - 1][col - 1]) : 0;
}

uint8_t AttrAt(int col, int row) {
  return OnPage(col, row) ? HighByte(M().cells[row - 1][col - 1]) : 0;
}

// Keeps trailing blanks; a row off the page gives kScreenCols NUL characters.
std::string RowText(int row) {
  std::string text;
  for (int col = 1; col <= kScreenCols; ++col) {
    text.push_back(static_cast<char>(CharAt(col, row)));
  }
  return text;
}

int CursorCol() {
  return M().cursorCol;
}
int CursorRow() {
  return M().cursorRow;
}

}  // namespace sim
