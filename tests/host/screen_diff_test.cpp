#include "platform/hosted/screen_diff.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "util/cp437.h"

namespace {

struct Page {
  uint16_t cells[kPageRows][kPageCols] = {};
  Page() {
    for (auto& row : cells) {
      for (uint16_t& cell : row) {
        cell = 0x0720;
      }
    }
  }
  void Put(int col, int row, uint8_t ch, uint8_t attr) {
    cells[row - 1][col - 1] = static_cast<uint16_t>(attr << 8 | ch);
  }
};

// A terminal view and the drawing of pages on it.
class ScreenDiff : public ::testing::Test {
 protected:
  void SetUp() override { ScreenViewReset(&view_, 25, 80); }
  std::string Draw(const Page& page, int col = 1, int row = 1, bool cursorOn = true,
                   uint32_t changedRows = kAllPageRows) {
    auto out = std::make_unique<DrawBuffer>();
    out->len = 0;
    DrawPageDiff(&view_, page.cells, changedRows, col, row, cursorOn, out.get());
    return std::string(out->data, out->len);
  }
  ScreenView view_;
};

// What a terminal makes of the output: the glyphs (as code points) and the
// escape sequences, split apart; raw control bytes are counted as faults.
struct Parsed {
  std::vector<uint32_t> glyphs;
  std::vector<std::string> sequences;
  int faults = 0;
};

Parsed Parse(const std::string& s) {
  Parsed p;
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<uint8_t>(s[i]);
    if (b == 0x1b) {
      // Only CSI sequences are sent: ESC [ parameters final.
      size_t j = i + 1;
      if (j >= s.size() || s[j] != '[') {
        ++p.faults;
        ++i;
        continue;
      }
      ++j;
      while (j < s.size() && (static_cast<uint8_t>(s[j]) < 0x40 || s[j] > 0x7e)) {
        ++j;
      }
      p.sequences.push_back(s.substr(i, j + 1 - i));
      i = j + 1;
      continue;
    }
    uint32_t cp = b;
    int more = 0;
    if (b >= 0xF0) {
      cp = b & 0x07;
      more = 3;
    } else if (b >= 0xE0) {
      cp = b & 0x0F;
      more = 2;
    } else if (b >= 0xC0) {
      cp = b & 0x1F;
      more = 1;
    } else if (b >= 0x80) {
      ++p.faults;  // a byte that is no part of a UTF-8 character
    }
    ++i;
    for (int k = 0; k < more; ++k, ++i) {
      if (i >= s.size() || (static_cast<uint8_t>(s[i]) & 0xC0) != 0x80) {
        ++p.faults;
        break;
      }
      cp = cp << 6 | (static_cast<uint8_t>(s[i]) & 0x3F);
    }
    // C0 controls, DEL and the C1 range (0x9B is CSI) must never arrive.
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      ++p.faults;
    }
    p.glyphs.push_back(cp);
  }
  return p;
}

TEST_F(ScreenDiff, AChangedCellSendsOnlyThatCell) {
  Page page;
  Draw(page);
  page.Put(10, 5, 'X', 0x1E);  // yellow on blue
  EXPECT_EQ(Draw(page), "\x1b[5;10H\x1b[0;93;44mX\x1b[1;1H");
  EXPECT_EQ(Draw(page), "");  // nothing changed: nothing sent
  page.Put(11, 5, 'Y', 0x1E);
  page.Put(12, 5, 'Z', 0x1E);
  EXPECT_EQ(Draw(page), "\x1b[5;11HYZ\x1b[1;1H");  // a run, colour already set
}

// The page's owner names the rows it changed; only those are compared, and a
// view that must be repainted draws every row whatever was named.
TEST_F(ScreenDiff, OnlyTheRowsNamedAsChangedAreComparedUnlessTheViewIsRepainted) {
  Page page;
  Draw(page);
  page.Put(10, 5, 'X', 0x07);
  page.Put(10, 7, 'Y', 0x07);
  EXPECT_EQ(Draw(page, 1, 1, true, uint32_t{1} << 4), "\x1b[5;10HX\x1b[1;1H");
  EXPECT_EQ(Draw(page, 1, 1, true, uint32_t{1} << 6), "\x1b[7;10HY\x1b[1;1H");
  EXPECT_EQ(Draw(page, 1, 1, true, 0), "");
  ScreenViewReset(&view_, 25, 80);
  const Parsed p = Parse(Draw(page, 1, 1, true, 0));
  EXPECT_EQ(p.glyphs.size(), 2000u);
}

TEST_F(ScreenDiff, ColoursBrightAndBlinkBecomeSgr) {
  struct Case {
    uint8_t attr;
    const char* sgr;
  } cases[] = {
      {0x07, "\x1b[0;37;40m"},   {0x0F, "\x1b[0;97;40m"}, {0x4E, "\x1b[0;93;41m"},
      {0x81, "\x1b[0;34;40;5m"}, {0x70, "\x1b[0;30;47m"}, {0x5C, "\x1b[0;91;45m"},
  };
  for (const Case& c : cases) {
    DrawBuffer* out = new DrawBuffer;
    out->len = 0;
    DrawAppendSgr(out, c.attr);
    EXPECT_EQ(std::string(out->data, out->len), c.sgr) << static_cast<int>(c.attr);
    delete out;
  }
}

TEST_F(ScreenDiff, EveryCharacterComesOutAsItsGlyphNeverAsAControl) {
  Page page;
  for (int ch = 0; ch < 256; ++ch) {
    page.Put(ch % 80 + 1, ch / 80 + 1, static_cast<uint8_t>(ch), 0x07);
  }
  const Parsed p = Parse(Draw(page));
  EXPECT_EQ(p.faults, 0);
  // The first 256 glyphs drawn are the characters in page order.
  ASSERT_GE(p.glyphs.size(), 256u);
  for (int ch = 0; ch < 256; ++ch) {
    EXPECT_EQ(p.glyphs[ch], Cp437ToUnicode(static_cast<uint8_t>(ch))) << ch;
  }
  // The first draw clears the terminal and paints all 2000 cells.
  EXPECT_EQ(p.glyphs.size(), 2000u);
  EXPECT_EQ(p.sequences.at(1), "\x1b[H");
  EXPECT_EQ(p.sequences.at(2), "\x1b[2J");
}

TEST_F(ScreenDiff, ASmallTerminalShowsTheTopRowsAndTheStatusLineOnItsLast) {
  ScreenViewReset(&view_, 24, 60);
  Page page;
  page.Put(1, 23, 'a', 0x07);
  page.Put(1, 24, 'b', 0x07);
  page.Put(1, 25, 'c', 0x07);
  page.Put(61, 1, 'd', 0x07);
  const std::string out = Draw(page, 1, 1);
  const Parsed p = Parse(out);
  EXPECT_EQ(p.glyphs.size(), 24u * 60u);  // 23 rows and the status line, 60 columns
  EXPECT_NE(out.find('a'), std::string::npos);
  EXPECT_EQ(out.find('b'), std::string::npos);  // row 24 has no room
  EXPECT_NE(out.find('c'), std::string::npos);
  EXPECT_EQ(out.find('d'), std::string::npos);  // column 61 is clipped
  for (const std::string& seq : p.sequences) {
    EXPECT_EQ(seq.find("25;"), std::string::npos) << "no move to row 25";
  }
  EXPECT_EQ(Draw(page, 61, 1), "\x1b[?25l");  // a cursor in a clipped column is not shown
  page.Put(2, 25, 'e', 0x07);
  EXPECT_EQ(Draw(page, 2, 25), "\x1b[24;2He\x1b[24;2H\x1b[?25h");
}

// The sysop sees the row the door writes or waits on: the rows shown move as
// little as brings it in, the whole view drawn anew each time they move.
TEST_F(ScreenDiff, ASmallTerminalKeepsTheCursorsRowInSight) {
  ScreenViewReset(&view_, 20, 80);
  Page page;
  // Each row marked by a glyph of its own (CP437 80h and on, never ASCII).
  auto mark = [](int row) {
    char utf8[4];
    return std::string(utf8, Cp437ToUtf8(static_cast<uint8_t>(0x80 + row), utf8));
  };
  for (int row = 1; row <= 25; ++row) {
    page.Put(1, row, static_cast<uint8_t>(0x80 + row), 0x07);
  }
  Draw(page, 1, 1);
  struct Step {
    int cursorRow;
    int top;  // the page row on terminal row 1 afterwards
    bool repaint;
  };
  const Step steps[] = {{10, 1, false}, {23, 5, true},  {20, 5, false}, {24, 6, true},
                        {3, 3, true},   {21, 3, false}, {25, 3, false}};
  for (const Step& step : steps) {
    SCOPED_TRACE("cursor on row " + std::to_string(step.cursorRow));
    const std::string out = Draw(page, 5, step.cursorRow);
    EXPECT_EQ(out.find("\x1b[2J") != std::string::npos, step.repaint);
    EXPECT_EQ(TerminalRowOf(view_, step.top), 1);
    EXPECT_EQ(TerminalRowOf(view_, step.top + 18), 19);
    EXPECT_EQ(TerminalRowOf(view_, step.top - 1), 0);
    EXPECT_EQ(TerminalRowOf(view_, 25), 20);  // the status line stays on the last row
    if (step.repaint) {
      for (int row = 1; row <= 25; ++row) {
        const bool shown = (row >= step.top && row <= step.top + 18) || row == 25;
        EXPECT_EQ(out.find(mark(row)) != std::string::npos, shown) << "page row " << row;
      }
    } else {
      EXPECT_EQ(Parse(out).glyphs.size(), 0u);
    }
  }
}

TEST_F(ScreenDiff, TheCursorFollowsThePageAndHidesWhenAsked) {
  Page page;
  Draw(page, 1, 1);
  EXPECT_EQ(Draw(page, 40, 12), "\x1b[12;40H");
  EXPECT_EQ(Draw(page, 40, 12, false), "\x1b[?25l");
  EXPECT_EQ(Draw(page, 40, 12, true), "\x1b[?25h");
  EXPECT_EQ(Draw(page, 0, 0), "\x1b[?25l");  // off the page
}

TEST_F(ScreenDiff, AWriteInTheLastColumnIsFollowedByAMove) {
  Page page;
  Draw(page);
  page.Put(80, 3, 'R', 0x07);
  page.Put(1, 4, 'S', 0x07);
  // The terminal may or may not have wrapped: the next cell gets a move of its own.
  EXPECT_EQ(Draw(page, 2, 4), "\x1b[3;80HR\x1b[4;1HS");
}

}  // namespace
