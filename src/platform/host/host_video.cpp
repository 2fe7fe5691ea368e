#include "platform/host/host_video.h"

#include "platform/hosted/screen_diff.h"
#include "platform/host/sysop_terminal.h"
#include "platform/video.h"

namespace {

constexpr uint16_t kBlankCell = 0x0720;  // a blank in light grey on black

struct ScreenState {
  bool started;  // the page has been blanked
  uint16_t page[kPageRows][kPageCols];
  uint8_t cursorCol;
  uint8_t cursorRow;
  bool cursorHidden;
  bool changed;
  uint32_t changedRows;  // rows with a cell changed since the last draw
  ScreenView view;
};

constinit ScreenState screen = {};

void StartPage() {
  if (screen.started) {
    return;
  }
  screen.started = true;
  for (auto& row : screen.page) {
    for (uint16_t& cell : row) {
      cell = kBlankCell;
    }
  }
  screen.cursorCol = 1;
  screen.cursorRow = 1;
}

}  // namespace

void VideoPutCell(uint8_t col, uint8_t row, uint8_t ch, uint8_t attr) {
  if (col < 1 || col > kPageCols || row < 1 || row > kPageRows) {
    return;
  }
  StartPage();
  const uint16_t cell = static_cast<uint16_t>(attr << 8 | ch);
  uint16_t& at = screen.page[row - 1][col - 1];
  if (at != cell) {
    at = cell;
    screen.changed = true;  // the status line rewrites equal cells often
    screen.changedRows |= uint32_t{1} << (row - 1);
  }
}

uint16_t VideoGetCell(uint8_t col, uint8_t row) {
  if (col < 1 || col > kPageCols || row < 1 || row > kPageRows) {
    return 0;
  }
  StartPage();
  return screen.page[row - 1][col - 1];
}

void VideoSetCursor(uint8_t col, uint8_t row) {
  StartPage();
  if (screen.cursorCol != col || screen.cursorRow != row) {
    screen.cursorCol = col;
    screen.cursorRow = row;
    screen.changed = true;
  }
}

void ScreenRepaint() {
  StartPage();
  int rows = 0;
  int cols = 0;
  TerminalSize(&rows, &cols);
  ScreenViewReset(&screen.view, rows, cols);
  screen.changed = true;
}

bool ScreenShown() {
  return TerminalScreenFd() >= 0;
}

void ScreenCursorShape(uint8_t startLine) {
  // The door only ever asks for the normal cursor; the terminal keeps its
  // own shape, and only the hidden/shown state is carried over.
  const bool hidden = (startLine & 0x20) != 0;
  if (screen.cursorHidden != hidden) {
    screen.cursorHidden = hidden;
    screen.changed = true;
  }
}

void ScreenRender() {
  if (!screen.changed || !ScreenShown() || TerminalOutputPending()) {
    return;
  }
  StartPage();
  DrawBuffer* out = TerminalOutput();
  const size_t before = out->len;
  DrawPageDiff(&screen.view, screen.page, screen.changedRows, screen.cursorCol, screen.cursorRow,
               !screen.cursorHidden, out);
  screen.changed = false;
  screen.changedRows = 0;
  if (out->len != before) {
    TerminalSend();
  }
}

void ScreenFinish() {
  if (ScreenShown()) {
    TerminalFlushBounded(1000);
    ScreenRender();
    // The status line is the view's own: it goes, and the shell's prompt
    // comes on its row, below the last page, which stays.
    DrawBuffer* out = TerminalOutput();
    DrawAppendText(out, "\x1b[0m");
    DrawAppendCup(out, TerminalRowOf(screen.view, kPageRows), 1);
    DrawAppendText(out, "\x1b[2K\x1b[?25h");
    TerminalSend();
    TerminalFlushBounded(1000);
  }
  TerminalRestoreModes();
}
