#include "platform/hosted/page_memory.h"

namespace {

constexpr uint16_t kBlankCell = 0x0720;  // a blank in light grey on black

}  // namespace

void PageStart(PageMemory* page) {
  if (page->started) {
    return;
  }
  page->started = true;
  for (auto& row : page->cells) {
    for (uint16_t& cell : row) {
      cell = kBlankCell;
    }
  }
  page->cursorCol = 1;
  page->cursorRow = 1;
}

void PagePut(PageMemory* page, uint8_t col, uint8_t row, uint8_t ch, uint8_t attr) {
  if (col < 1 || col > kPageCols || row < 1 || row > kPageRows) {
    return;
  }
  PageStart(page);
  const uint16_t cell = static_cast<uint16_t>(attr << 8 | ch);
  uint16_t& at = page->cells[row - 1][col - 1];
  if (at != cell) {
    at = cell;
    page->changed = true;  // the status line rewrites equal cells often
    page->changedRows |= uint32_t{1} << (row - 1);
  }
}

uint16_t PageGet(PageMemory* page, uint8_t col, uint8_t row) {
  if (col < 1 || col > kPageCols || row < 1 || row > kPageRows) {
    return 0;
  }
  PageStart(page);
  return page->cells[row - 1][col - 1];
}

void PageSetCursor(PageMemory* page, uint8_t col, uint8_t row) {
  PageStart(page);
  if (page->cursorCol != col || page->cursorRow != row) {
    page->cursorCol = col;
    page->cursorRow = row;
    page->changed = true;
  }
}

void PageCursorShape(PageMemory* page, uint8_t startLine) {
  // The door only ever asks for the normal cursor; the sysop's screen keeps
  // its own shape, and only the hidden/shown state is carried over.
  const bool hidden = (startLine & 0x20) != 0;
  if (page->cursorHidden != hidden) {
    page->cursorHidden = hidden;
    page->changed = true;
  }
}

void PageDrawn(PageMemory* page) {
  page->changed = false;
  page->changedRows = 0;
}
