// A caller's terminal for tests: libvterm fed the bytes the door sends to the
// caller, read back cell by cell in the door's own terms (CP437 glyphs as
// Unicode, PC colours), so a test can hold it against the local page.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct VTerm;
struct VTermState;
struct VTermScreen;

struct CallerCell {
  uint32_t ch;  // Unicode; an empty cell reads as a blank (U+0020)
  int fore;     // PC colour 0-15, -1 when the cell holds no such colour
  int back;     // PC colour 0-7, -1 likewise
};

// The two families of callers' terminals: ANSI-BBS ones (ESC "[2J" also
// homes the cursor, a character in the last column wraps at once) and
// xterm-class ones (telnet and ssh clients, tmux, PuTTY: ESC "[2J" leaves the
// cursor where it was, the wrap waits for the next character). Both read
// the door's bytes as CP437; kXtermUtf8 is an xterm-class terminal that reads
// them as UTF-8, as most terminals of today do.
enum class CallerTerminal { kAnsiBbs, kXterm, kXtermUtf8 };

// A caller's terminal over libvterm: CP437 bytes are drawn as their glyphs
// (control bytes 00h-1Fh still act as controls), bold with colours 0-7 is
// 8-15, the default colours are 7 on 0, CSI "s" and "u" save and restore the
// cursor; clears and wraps as the terminal's family does.
class CallerScreen {
 public:
  explicit CallerScreen(int cols = 80, int rows = 25,
                        CallerTerminal kind = CallerTerminal::kAnsiBbs);
  ~CallerScreen();
  CallerScreen(const CallerScreen&) = delete;
  CallerScreen& operator=(const CallerScreen&) = delete;

  // Bytes as the caller's line delivers them; sequences may be split
  // across calls.
  void Feed(const std::string& bytes);
  // What the terminal answered so far (cursor reports and the like), once.
  std::string TakeAnswers();
  // Replaces the terminal's tab stops (1-based columns).
  void SetTabStops(const std::vector<int>& columns);

  // 1-based; a position off the screen reads as a blank with no colours.
  CallerCell CellAt(int col, int row) const;
  // The row's glyphs as UTF-8, for messages.
  std::string RowUtf8(int row) const;
  int CursorCol() const;
  int CursorRow() const;

 private:
  void FeedRaw(const char* bytes, size_t len);
  void FeedText(uint8_t ch);
  void MoveTo(int col, int row);

  VTerm* vt_;
  VTermState* state_;
  VTermScreen* screen_;
  int cols_;
  int rows_;
  CallerTerminal kind_;
  // Where the byte stream stands: plain text, after ESC, inside a CSI.
  enum class Parse { kText, kEscape, kCsi } parse_ = Parse::kText;
  std::string csi_;
  std::string answers_;
  int savedRow_ = 1;
  int savedCol_ = 1;
};
