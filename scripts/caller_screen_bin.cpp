// Reads the bytes a caller received from the door (standard input) and writes
// the caller's 80x25 screen, as an independent terminal (libvterm, speaking
// ANSI-BBS) draws them, as a text-mode memory image: for each cell its CP437
// character and its attribute (background * 16 + foreground), row by row.
// An xterm-class terminal that still shows a board's log-in banner must draw
// the very same image, or nothing is written and the exit code is 1. With
// --utf8 the bytes are those a UTF-8 caller got (/U), drawn by libvterm as a
// UTF-8 xterm-class terminal below the banner, each glyph back as its CP437
// character for the image.
// ansilove draws such an image (-t bin) in the IBM VGA font; its own ANSI
// reader knows no "erase to end of line", which the door's screens use.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "oracle/vterm_screen.h"
#include "util/cp437.h"

namespace {

constexpr int kCols = 80;
constexpr int kRows = 25;

// The CP437 byte drawn as this Unicode glyph; a question mark for the
// replacement character (a UTF-8 terminal's mark for a byte it cannot read),
// a blank for anything else.
uint8_t Cp437Of(uint32_t ch) {
  if (ch == 0xFFFD) {
    return '?';
  }
  for (int code = 32; code < 256; ++code) {
    if (Cp437ToUnicode(static_cast<uint8_t>(code)) == ch) {
      return static_cast<uint8_t>(code);
    }
  }
  for (int code = 1; code < 32; ++code) {
    if (Cp437ToUnicode(static_cast<uint8_t>(code)) == ch) {
      return static_cast<uint8_t>(code);
    }
  }
  return ' ';
}

std::string Image(const CallerScreen& screen) {
  std::string image;
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const CallerCell cell = screen.CellAt(col, row);
      const int fore = cell.fore < 0 ? 7 : cell.fore;
      const int back = cell.back < 0 ? 0 : cell.back;
      image += static_cast<char>(Cp437Of(cell.ch));
      image += static_cast<char>((back & 7) * 16 + (fore & 15));
    }
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string bytes{std::istreambuf_iterator<char>(std::cin),
                          std::istreambuf_iterator<char>()};
  const std::string banner = "Welcome to the board\r\nNode 1\r\nStarting the door...\r\n";
  if (argc > 1 && std::string(argv[1]) == "--utf8") {
    CallerScreen utf8(kCols, kRows, CallerTerminal::kXtermUtf8);
    utf8.Feed(banner);
    utf8.Feed(bytes);
    const std::string image = Image(utf8);
    std::fwrite(image.data(), 1, image.size(), stdout);
    return 0;
  }
  CallerScreen bbs(kCols, kRows);
  bbs.Feed(bytes);
  CallerScreen xterm(kCols, kRows, CallerTerminal::kXterm);
  xterm.Feed(banner);
  xterm.Feed(bytes);
  const std::string image = Image(bbs);
  if (Image(xterm) != image) {
    std::fputs("an xterm-class terminal shows another screen\n", stderr);
    return 1;
  }
  std::fwrite(image.data(), 1, image.size(), stdout);
  return 0;
}
