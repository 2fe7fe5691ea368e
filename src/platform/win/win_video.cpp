/*
 * Keeps the screen as one page in memory: the cell and cursor calls pass to that page, and
 * ScreenRender later draws its changed rows on the console window.
 */
#include "platform/win/win_video.h"

#include "platform/hosted/page_memory.h"
#include "platform/video.h"
#include "platform/win/console_window.h"

namespace {

constinit PageMemory page = {};

}  // namespace

void VideoPutCell(uint8_t col, uint8_t row, uint8_t ch, uint8_t attr) {
  PagePut(&page, col, row, ch, attr);
}

uint16_t VideoGetCell(uint8_t col, uint8_t row) {
  return PageGet(&page, col, row);
}

void VideoSetCursor(uint8_t col, uint8_t row) {
  PageSetCursor(&page, col, row);
}

void ScreenShow() {
  PageStart(&page);
  ConsoleWindowShow();
  page.changed = true;
  page.changedRows = kAllPageRows;
}

bool ScreenShown() {
  return ConsoleWindowShown();
}

void ScreenCursorShape(uint8_t startLine) {
  PageCursorShape(&page, startLine);
}

void ScreenRender() {
  // Asked first, since a repaint needs all rows though no cell changed.
  if (ConsoleWindowTakeRepaint()) {
    page.changed = true;
    page.changedRows = kAllPageRows;
  }
  // While the window is not shown the marks stay, so changes made meanwhile reach the first draw.
  if (!page.changed || !ConsoleWindowShown()) {
    return;
  }
  ConsoleWindowDraw(page.cells, page.changedRows, page.cursorCol, page.cursorRow,
                    !page.cursorHidden);
  PageDrawn(&page);
}

void ScreenFinish() {
  ScreenRender();
  ConsoleWindowFinish();
}
