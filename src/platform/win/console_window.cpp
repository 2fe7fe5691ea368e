#include "platform/win/console_window.h"

#include "util/cp437.h"

namespace {

struct WindowState {
  HANDLE out;      // CONOUT$, or nullptr
  HANDLE in;       // CONIN$, or nullptr
  bool inDropped;  // it gave an error: no keys are read any more
  bool inModeKept;
  DWORD inMode;
  bool cursorKept;
  CONSOLE_CURSOR_INFO cursor;
  bool shown;
  bool repaint;  // laid out anew: the next draw paints everything
  COORD origin;  // where page cell (1,1) is in the buffer
  SHORT cols;    // page columns and rows that fit the buffer
  SHORT rows;
  int cursorShown;  // 1 shown, 0 hidden, -1 unknown
  CHAR_INFO cells[kPageRows][kPageCols];
};

constinit WindowState window = {};

HANDLE OpenConsole(const wchar_t* name) {
  HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

void ShowCursor(bool on) {
  const int want = on ? 1 : 0;
  if (window.cursorShown == want || !window.cursorKept) {
    return;
  }
  CONSOLE_CURSOR_INFO info = window.cursor;
  info.bVisible = on ? TRUE : FALSE;
  SetConsoleCursorInfo(window.out, &info);
  window.cursorShown = want;
}

}  // namespace

namespace {

LONG WINAPI OnFault(EXCEPTION_POINTERS*) {
  ConsoleWindowRestore();
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void ConsoleWindowOpen() {
  SetUnhandledExceptionFilter(OnFault);
  window.out = OpenConsole(L"CONOUT$");
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (window.out != nullptr && !GetConsoleScreenBufferInfo(window.out, &info)) {
    CloseHandle(window.out);
    window.out = nullptr;
  }
  if (window.out != nullptr) {
    window.cursorKept = GetConsoleCursorInfo(window.out, &window.cursor) != 0;
  }
  window.in = OpenConsole(L"CONIN$");
  if (window.in != nullptr && !GetConsoleMode(window.in, &window.inMode)) {
    CloseHandle(window.in);
    window.in = nullptr;
  }
  if (window.in != nullptr) {
    window.inModeKept = true;
    // Keys come as records: no line editing or echo, no mouse records to
    // wake the door, size records to follow, Ctrl-C to the control handler.
    const DWORD mode =
        (window.inMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                             ENABLE_MOUSE_INPUT | ENABLE_QUICK_EDIT_MODE)) |
        ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
    SetConsoleMode(window.in, mode);
  }
  window.cursorShown = -1;
}

void ConsoleWindowShow() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (window.out == nullptr || !GetConsoleScreenBufferInfo(window.out, &info)) {
    return;
  }
  // The page's top row is the window's, as long as the buffer holds all 25
  // rows below it; a buffer narrower or shorter than the page shows its
  // left and top part.
  SHORT top = info.srWindow.Top;
  if (info.dwSize.Y - top < kPageRows) {
    top = static_cast<SHORT>(info.dwSize.Y > kPageRows ? info.dwSize.Y - kPageRows : 0);
  }
  window.origin = {0, top};
  window.cols = static_cast<SHORT>(info.dwSize.X < kPageCols ? info.dwSize.X : kPageCols);
  window.rows =
      static_cast<SHORT>(info.dwSize.Y - top < kPageRows ? info.dwSize.Y - top : kPageRows);
  window.shown = window.cols > 0 && window.rows > 0;
}

bool ConsoleWindowShown() {
  return window.shown;
}

void ConsoleWindowResized() {
  if (window.shown) {
    ConsoleWindowShow();
    window.repaint = true;
  }
}

bool ConsoleWindowTakeRepaint() {
  const bool repaint = window.repaint;
  window.repaint = false;
  return repaint;
}

void ConsoleWindowDraw(const uint16_t (*page)[kPageCols], uint32_t rows, int cursorCol,
                       int cursorRow, bool cursorOn) {
  if (!window.shown) {
    return;
  }
  // Runs of changed rows, each written as one rectangle.
  for (SHORT r = 0; r < window.rows;) {
    if ((rows & (uint32_t{1} << r)) == 0) {
      ++r;
      continue;
    }
    const SHORT first = r;
    while (r < window.rows && (rows & (uint32_t{1} << r)) != 0) {
      for (SHORT c = 0; c < window.cols; ++c) {
        const uint16_t cell = page[r][c];
        window.cells[r][c].Char.UnicodeChar =
            static_cast<WCHAR>(Cp437ToUnicode(static_cast<uint8_t>(cell & 0xFF)));
        window.cells[r][c].Attributes = static_cast<WORD>(cell >> 8);
      }
      ++r;
    }
    SMALL_RECT area = {window.origin.X, static_cast<SHORT>(window.origin.Y + first),
                       static_cast<SHORT>(window.origin.X + window.cols - 1),
                       static_cast<SHORT>(window.origin.Y + r - 1)};
    // The rows from the first changed one, given as a buffer of their own
    // (Wine misreads a buffer position below its first row).
    WriteConsoleOutputW(window.out, &window.cells[first][0],
                        {kPageCols, static_cast<SHORT>(r - first)}, {0, 0}, &area);
  }
  const bool inSight =
      cursorCol >= 1 && cursorCol <= window.cols && cursorRow >= 1 && cursorRow <= window.rows;
  if (inSight) {
    SetConsoleCursorPosition(window.out, {static_cast<SHORT>(window.origin.X + cursorCol - 1),
                                          static_cast<SHORT>(window.origin.Y + cursorRow - 1)});
  }
  ShowCursor(cursorOn && inSight);
}

void ConsoleWindowFinish() {
  if (!window.shown) {
    return;
  }
  // The status line is the door's own: it goes, and the prompt of whatever
  // runs next comes on its row, below the last page, which stays.
  if (window.rows == kPageRows) {
    const COORD start = {window.origin.X, static_cast<SHORT>(window.origin.Y + kPageRows - 1)};
    DWORD done = 0;
    FillConsoleOutputCharacterW(window.out, L' ', static_cast<DWORD>(window.cols), start, &done);
    FillConsoleOutputAttribute(window.out, 0x07, static_cast<DWORD>(window.cols), start, &done);
    SetConsoleCursorPosition(window.out, start);
  }
  window.shown = false;
}

HANDLE ConsoleWindowInput() {
  return window.inDropped ? nullptr : window.in;
}

void ConsoleWindowDropInput() {
  window.inDropped = true;  // the handle stays open: the mode goes back through it
}

void ConsoleWindowRestore() {
  if (window.cursorKept) {
    SetConsoleCursorInfo(window.out, &window.cursor);
    window.cursorShown = -1;
  }
  if (window.inModeKept) {
    SetConsoleMode(window.in, window.inMode);
  }
}

bool ConsoleWindowWriteLine(HANDLE h, const uint8_t* text, int len, uint8_t attr) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (h == nullptr || h == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(h, &info)) {
    return false;
  }
  WCHAR wide[258];
  int n = 0;
  for (int i = 0; i < len && n < 256; ++i) {
    wide[n++] = static_cast<WCHAR>(Cp437ToUnicode(text[i]));
  }
  SetConsoleTextAttribute(h, attr);
  DWORD done = 0;
  WriteConsoleW(h, wide, static_cast<DWORD>(n), &done, nullptr);
  SetConsoleTextAttribute(h, info.wAttributes);
  WriteConsoleW(h, L"\r\n", 2, &done, nullptr);
  return true;
}

void ConsoleWindowBell(HANDLE h) {
  HANDLE to = h == nullptr ? window.out : h;
  DWORD mode = 0;
  if (to == nullptr || to == INVALID_HANDLE_VALUE || !GetConsoleMode(to, &mode)) {
    return;
  }
  DWORD done = 0;
  WriteConsoleW(to, L"\a", 1, &done, nullptr);
}
