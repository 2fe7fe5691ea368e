#include "oracle/vterm_screen.h"

#include <vterm.h>

#include "oracle/vterm_cells.h"
#include "util/cp437.h"

CallerScreen::CallerScreen(int cols, int rows, CallerTerminal kind)
    : cols_(cols), rows_(rows), kind_(kind) {
  vt_ = vterm_new(rows, cols);
  // UTF-8 in: in byte mode 80h-9Fh would be C1 controls and swallow text.
  vterm_set_utf8(vt_, 1);
  state_ = vterm_obtain_state(vt_);
  // Bold stays a flag on colours 0-7; CellAt adds the 8 itself.
  vterm_state_set_bold_highbright(state_, 0);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
  vterm_output_set_callback(
      vt_,
      [](const char* bytes, size_t len, void* user) {
        static_cast<CallerScreen*>(user)->answers_.append(bytes, len);
      },
      this);
}

std::string CallerScreen::TakeAnswers() {
  std::string answers;
  answers.swap(answers_);
  return answers;
}

CallerScreen::~CallerScreen() {
  vterm_free(vt_);
}

void CallerScreen::FeedRaw(const char* bytes, size_t len) {
  vterm_input_write(vt_, bytes, len);
}

void CallerScreen::FeedText(uint8_t ch) {
  if (ch < 0x20 || kind_ == CallerTerminal::kXtermUtf8) {
    FeedRaw(reinterpret_cast<const char*>(&ch), 1);
    return;
  }
  char glyph[4];
  const size_t len = Cp437ToUtf8(ch, glyph);
  VTermPos before;
  vterm_state_get_cursorpos(state_, &before);
  FeedRaw(glyph, len);
  VTermPos after;
  vterm_state_get_cursorpos(state_, &after);
  // libvterm holds a character in the last column until the next one comes,
  // as a VT100 and an xterm do; a BBS terminal wraps at once.
  if (kind_ == CallerTerminal::kAnsiBbs && before.col == cols_ - 1 && after.col == cols_ - 1) {
    FeedRaw("\r\n", 2);
  }
}

void CallerScreen::Feed(const std::string& bytes) {
  for (char c : bytes) {
    const auto ch = static_cast<uint8_t>(c);
    switch (parse_) {
      case Parse::kText:
        if (ch == 0x1B) {
          parse_ = Parse::kEscape;
          FeedRaw(&c, 1);
        } else {
          FeedText(ch);
        }
        break;
      case Parse::kEscape:
        parse_ = ch == '[' ? Parse::kCsi : Parse::kText;
        csi_.clear();
        FeedRaw(&c, 1);
        break;
      case Parse::kCsi: {
        const bool isFinal = ch >= 0x40 && ch <= 0x7E;
        // CSI s and CSI u save and restore the cursor on BBS terminals;
        // libvterm reads "s" as setting margins, which homes the cursor.
        const bool save = isFinal && ch == 's' && csi_.empty();
        const bool restore = isFinal && ch == 'u' && csi_.empty();
        if (save) {
          VTermPos pos;
          vterm_state_get_cursorpos(state_, &pos);
          savedRow_ = pos.row + 1;
          savedCol_ = pos.col + 1;
        }
        FeedRaw(&c, 1);
        if (!isFinal) {
          csi_ += c;
          break;
        }
        parse_ = Parse::kText;
        // On BBS terminals erasing the whole screen also homes the cursor.
        if (kind_ == CallerTerminal::kAnsiBbs && ch == 'J' && csi_ == "2") {
          FeedRaw("\x1b[H", 3);
        }
        if (save || restore) {
          MoveTo(savedCol_, savedRow_);
        }
        break;
      }
    }
  }
}

void CallerScreen::MoveTo(int col, int row) {
  const std::string move = "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
  FeedRaw(move.data(), move.size());
}

void CallerScreen::SetTabStops(const std::vector<int>& columns) {
  VTermPos saved;
  vterm_state_get_cursorpos(state_, &saved);
  FeedRaw("\x1b[3g", 4);  // TBC: clear every stop
  for (int col : columns) {
    MoveTo(col, 1);
    FeedRaw("\x1bH", 2);  // HTS: a stop here
  }
  MoveTo(saved.col + 1, saved.row + 1);
}

CallerCell CallerScreen::CellAt(int col, int row) const {
  if (col < 1 || col > cols_ || row < 1 || row > rows_) {
    return CallerCell{' ', -1, -1};
  }
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  const PcColours colours = PcColoursOf(cell);
  if (cell.attrs.reverse) {
    return CallerCell{CharOf(cell), colours.back, colours.fore};
  }
  return CallerCell{CharOf(cell), colours.fore, colours.back};
}

std::string CallerScreen::RowUtf8(int row) const {
  std::string out;
  for (int col = 1; col <= cols_; ++col) {
    AppendUtf8(out, CellAt(col, row).ch);
  }
  return out;
}

int CallerScreen::CursorCol() const {
  VTermPos pos;
  vterm_state_get_cursorpos(state_, &pos);
  return pos.col + 1;
}

int CallerScreen::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(state_, &pos);
  return pos.row + 1;
}
