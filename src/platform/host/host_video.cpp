/*
 * Keeps the page in memory and draws it on the sysop's terminal by differences. The video calls
 * change only the page; ScreenRender later compares it with the view and sends what differs.
 * ScreenRepaint resets that view, and ScreenFinish draws the last page before the terminal's modes
 * are restored.
 */
#include "platform/host/host_video.h"

#include "platform/host/sysop_terminal.h"
#include "platform/hosted/page_memory.h"
#include "platform/hosted/screen_diff.h"
#include "platform/video.h"

namespace {

struct ScreenState {
  PageMemory page;
  ScreenView view;
};

constinit ScreenState screen = {};

}  // namespace

void VideoPutCell(uint8_t col, uint8_t row, uint8_t ch, uint8_t attr) {
  PagePut(&screen.page, col, row, ch, attr);
}

uint16_t VideoGetCell(uint8_t col, uint8_t row) {
  return PageGet(&screen.page, col, row);
}

void VideoSetCursor(uint8_t col, uint8_t row) {
  PageSetCursor(&screen.page, col, row);
}

void ScreenRepaint() {
  PageStart(&screen.page);
  int rows = 0;
  int cols = 0;
  TerminalSize(&rows, &cols);
  ScreenViewReset(&screen.view, rows, cols);
  // Set by hand, since ScreenRender skips an unchanged page and the reset view would stay undrawn.
  screen.page.changed = true;
}

bool ScreenShown() {
  return TerminalScreenFd() >= 0;
}

void ScreenCursorShape(uint8_t startLine) {
  PageCursorShape(&screen.page, startLine);
}

void ScreenRender() {
  PageMemory& page = screen.page;
  // While earlier output is pending the page stays marked as changed, so a later call draws
  // everything gathered by then.
  if (!page.changed || !ScreenShown() || TerminalOutputPending()) {
    return;
  }
  PageStart(&page);
  DrawBuffer* out = TerminalOutput();
  const size_t before = out->len;
  DrawPageDiff(&screen.view, page.cells, page.changedRows, page.cursorCol, page.cursorRow,
               !page.cursorHidden, out);
  PageDrawn(&page);
  if (out->len != before) {
    TerminalWritePending();
  }
}

void ScreenFinish() {
  if (ScreenShown()) {
    // ScreenRender draws nothing while output is pending, so this flush comes first to let the
    // last page through.
    TerminalFlushBounded(1000);
    ScreenRender();
    // The status line is the view's own: it goes, and the shell's prompt
    // comes on its row, below the last page, which stays.
    DrawBuffer* out = TerminalOutput();
    DrawAppendText(out, "\x1b[0m");
    DrawAppendCup(out, TerminalRowOf(screen.view, kPageRows), 1);
    DrawAppendText(out, "\x1b[2K\x1b[?25h");
    TerminalWritePending();
    TerminalFlushBounded(1000);
  }
  TerminalRestoreModes();
}
