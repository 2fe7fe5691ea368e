/*
 * Runs the console calls on the simulated machine and compares three views of the outcome: the
 * console's own window-relative cursor, the absolute cursor kept by the simulator, and the
 * characters and attributes left on the screen. SetUp resets the simulator before a test, so a
 * test can count on an empty screen, the full 80x25 window and a clock at noon. Window coordinates
 * start at 1 inside the current window, while Cells, sim::CharAt and sim::AttrAt take screen
 * coordinates, so expectations often add the window's offset. Keyboard tests queue their keys
 * before reading, because a read takes them from that queue and may move the virtual clock
 * forward.
 */
#include "platform/console.h"
#include "platform/video.h"

#include <gtest/gtest.h>

#include <string>

#include "sim/sim.h"

namespace {

class Console : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }

  static void Write(const std::string& text) { ConsoleWrite(sim::ToStr(text)); }
  // The characters of row from col, count wide.
  static std::string Cells(int col, int row, int count) {
    // Columns count from 1 and substr from 0, so Cells(10, 5, 3) takes offsets 9 to 11 of row 5.
    return sim::RowText(row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(count));
  }
};

TEST_F(Console, StartsOnTheWholeScreenAtHomeInLightGrey) {
  EXPECT_EQ(ConsoleWindowLeft(), 1);
  EXPECT_EQ(ConsoleWindowTop(), 1);
  EXPECT_EQ(ConsoleWindowRight(), 80);
  EXPECT_EQ(ConsoleWindowBottom(), 25);
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 1);
  EXPECT_EQ(ConsoleTextAttr(), 0x07);
}

TEST_F(Console, RefusesWindowsThatAreReversedStartAtZeroOrLeaveTheScreen) {
  struct Case {
    uint8_t left, top, right, bottom;
  };
  // Left 10 with right 9 is reversed; 81 and 26 are one past the screen. In {255, 1, 255, 1} the
  // edges are in order, so just the screen limit can refuse it.
  const Case refused[] = {
      {0, 1, 80, 24}, {1, 0, 80, 24}, {10, 1, 9, 24},   {1, 10, 80, 9},
      {1, 1, 81, 24}, {1, 1, 80, 26}, {255, 1, 255, 1}, {1, 1, 255, 255},
  };
  // A window and cursor unlike the defaults make a refused call that still changed something
  // visible below.
  ASSERT_TRUE(ConsoleWindow(5, 3, 60, 20));
  ConsoleGotoXY(4, 4);
  for (const Case& c : refused) {
    EXPECT_FALSE(ConsoleWindow(c.left, c.top, c.right, c.bottom))
        << int(c.left) << "," << int(c.top) << "-" << int(c.right) << "," << int(c.bottom);
  }
  EXPECT_EQ(ConsoleWindowLeft(), 5);
  EXPECT_EQ(ConsoleWindowTop(), 3);
  EXPECT_EQ(ConsoleWindowRight(), 60);
  EXPECT_EQ(ConsoleWindowBottom(), 20);
  EXPECT_EQ(ConsoleWhereX(), 4);
  EXPECT_EQ(ConsoleWhereY(), 4);
}

TEST_F(Console, AcceptedWindowHomesTheCursorAtItsCorner) {
  // This spot lies inside the coming window, so merely clamping the cursor would leave it here;
  // the expected 1,1 needs real homing.
  ConsoleGotoXY(30, 10);
  ASSERT_TRUE(ConsoleWindow(5, 3, 60, 20));
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 1);
  EXPECT_EQ(sim::CursorCol(), 5);
  EXPECT_EQ(sim::CursorRow(), 3);
  EXPECT_TRUE(ConsoleWindow(80, 25, 80, 25));  // a single cell is a window too
}

TEST_F(Console, GotoOutsideTheWindowLeavesTheCursor) {
  // The window is 20 wide and 10 high, so column 21 and row 11 are the first ones out of range.
  ASSERT_TRUE(ConsoleWindow(11, 6, 30, 15));
  ConsoleGotoXY(3, 4);
  struct Target {
    uint8_t col, row;
  };
  // Column 250 guards against eight-bit wrap: with the window's offset of 10 it makes 260, which
  // would come out as 4, a valid screen column.
  for (Target t : {Target{0, 0}, Target{0, 1}, Target{1, 0}, Target{21, 1}, Target{1, 11},
                   Target{255, 255}, Target{250, 1}}) {
    ConsoleGotoXY(t.col, t.row);
    EXPECT_EQ(ConsoleWhereX(), 3) << int(t.col) << "," << int(t.row);
    EXPECT_EQ(ConsoleWhereY(), 4) << int(t.col) << "," << int(t.row);
  }
  ConsoleGotoXY(20, 10);
  EXPECT_EQ(sim::CursorCol(), 30);
  EXPECT_EQ(sim::CursorRow(), 15);
}

TEST_F(Console, TextColorAndBackgroundFollowTheBlinkRules) {
  struct Case {
    uint8_t start;
    bool isBackground;
    uint8_t colour;
    uint8_t expected;
  };
  // Bit 7 is blink, bits 4 to 6 the background, bits 0 to 3 the foreground. Colour 28 on 0x17
  // gives 0x10 + 12 + 0x80 = 0x9C; background 13 keeps 13 & 7 = 5, so 0x0E becomes 0x5E.
  const Case cases[] = {
      {0x17, false, 14, 0x1E},       // foreground only, background kept
      {0x9E, false, 3, 0x13},        // 0-15 switches blink off
      {0x17, false, 16 + 12, 0x9C},  // above 15: low four bits, blink on
      {0x17, false, 255, 0x9F},
      {0x9E, true, 4, 0xCE},   // background: blink and foreground untouched
      {0x0E, true, 13, 0x5E},  // only the low three bits count
  };
  for (const Case& c : cases) {
    ConsoleSetTextAttr(c.start);
    if (c.isBackground) {
      ConsoleTextBackground(c.colour);
    } else {
      ConsoleTextColor(c.colour);
    }
    EXPECT_EQ(ConsoleTextAttr(), c.expected) << int(c.start) << " " << int(c.colour);
  }
}

TEST_F(Console, DrawsWithTheCurrentAttributeAndAdvances) {
  ConsoleGotoXY(10, 5);
  ConsoleSetTextAttr(0x1E);
  // Code 1 is no control character here: it takes a cell like a letter, so three cells are drawn
  // and the cursor ends in column 13.
  Write("Hi\x01");
  EXPECT_EQ(Cells(10, 5, 3), "Hi\x01");
  EXPECT_EQ(sim::AttrAt(10, 5), 0x1E);
  EXPECT_EQ(sim::AttrAt(12, 5), 0x1E);
  EXPECT_EQ(sim::AttrAt(13, 5), 0x07);
  EXPECT_EQ(ConsoleWhereX(), 13);
  EXPECT_EQ(sim::CursorCol(), 13);
}

TEST_F(Console, ControlCharactersMoveWithinTheWindow) {
  ASSERT_TRUE(ConsoleWindow(11, 6, 30, 15));
  ConsoleGotoXY(5, 3);
  Write("ab\r");
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 3);
  ConsoleGotoXY(5, 3);
  Write("\n");
  EXPECT_EQ(ConsoleWhereX(), 5);  // LF keeps the column
  EXPECT_EQ(ConsoleWhereY(), 4);
  Write("\b");
  EXPECT_EQ(ConsoleWhereX(), 4);
  EXPECT_EQ(Cells(15, 3 + 5, 2), "ab");  // BS erased nothing
  ConsoleGotoXY(1, 4);
  Write("\b");
  EXPECT_EQ(ConsoleWhereX(), 1);  // not past the left edge
  Write("\a");
  ASSERT_EQ(sim::SpeakerLog().size(), 1u);
  EXPECT_EQ(sim::SpeakerLog()[0], "bell@12:00:00.000");
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(sim::CharAt(11, 9), ' ');  // the bell draws nothing
}

TEST_F(Console, WrapsAtTheRightEdgeOfTheWindow) {
  // Ten columns hold the digits, and A starts the second row. The eleventh cell checked below is
  // screen column 21, outside the window, and must stay blank.
  ASSERT_TRUE(ConsoleWindow(11, 6, 20, 15));
  Write("0123456789AB");
  EXPECT_EQ(Cells(11, 6, 11), "0123456789 ");
  EXPECT_EQ(Cells(11, 7, 2), "AB");
  EXPECT_EQ(ConsoleWhereX(), 3);
  EXPECT_EQ(ConsoleWhereY(), 2);
}

TEST_F(Console, ScrollsOnlyTheWindowAtItsBottom) {
  // Marks around the window must survive the scroll.
  for (uint8_t row = 1; row <= 25; ++row) {
    for (uint8_t col = 1; col <= 80; ++col) {
      // Each row gets its own letter, row 5 E up to row 9 I, so the text read back tells which row
      // it came from.
      VideoPutCell(col, row, static_cast<uint8_t>('A' + row - 1), 0x07);
    }
  }
  ASSERT_TRUE(ConsoleWindow(11, 6, 20, 8));
  ConsoleSetTextAttr(0x4F);
  Write("top\r\n");
  ConsoleGotoXY(1, 3);
  // The text fills six cells of the window's last row, and LF there scrolls: the G row moves to 6,
  // "bottomHHHH" to 7, and "top" is lost. The new row 8 is blank in the current attribute 0x4F,
  // and the column stays at 7.
  Write("bottom\n");
  EXPECT_EQ(ConsoleWhereY(), 3);
  EXPECT_EQ(ConsoleWhereX(), 7);
  EXPECT_EQ(Cells(11, 6, 10), std::string(10, 'G'));
  EXPECT_EQ(Cells(11, 7, 10), "bottomHHHH");
  EXPECT_EQ(Cells(11, 8, 10), std::string(10, ' '));
  EXPECT_EQ(sim::AttrAt(11, 8), 0x4F);
  EXPECT_EQ(sim::AttrAt(20, 8), 0x4F);
  EXPECT_EQ(sim::RowText(5), std::string(80, 'E'));
  EXPECT_EQ(sim::RowText(9), std::string(80, 'I'));
  EXPECT_EQ(Cells(1, 7, 10), std::string(10, 'G'));
  EXPECT_EQ(Cells(21, 7, 60), std::string(60, 'G'));
}

TEST_F(Console, WritingTheLastCellOfTheWindowScrolls) {
  ASSERT_TRUE(ConsoleWindow(1, 1, 80, 24));
  ConsoleGotoXY(80, 24);
  Write("X");
  EXPECT_EQ(sim::CharAt(80, 23), 'X');
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 24);
  EXPECT_EQ(sim::CharAt(1, 25), ' ');  // row 25 lies outside and stays
}

TEST_F(Console, ClearsWithTheCurrentAttribute) {
  Write(std::string(80 * 3, '#'));
  ASSERT_TRUE(ConsoleWindow(11, 1, 20, 2));
  ConsoleSetTextAttr(0x1F);
  ConsoleGotoXY(4, 2);
  // Window column 4 is screen column 14, so columns 14 to 20 are cleared and the # in column 21
  // survives.
  ConsoleClrEol();
  EXPECT_EQ(Cells(10, 2, 12), "####       #");
  EXPECT_EQ(sim::AttrAt(14, 2), 0x1F);
  EXPECT_EQ(sim::AttrAt(13, 2), 0x07);
  EXPECT_EQ(ConsoleWhereX(), 4);
  ConsoleSetTextAttr(0x20);
  ConsoleClrScr();
  EXPECT_EQ(Cells(10, 1, 12), "#          #");
  EXPECT_EQ(sim::AttrAt(11, 1), 0x20);
  EXPECT_EQ(sim::AttrAt(20, 2), 0x20);
  EXPECT_EQ(sim::RowText(3), std::string(80, '#'));
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 1);
}

TEST_F(Console, WriteLnStartsTheNextLine) {
  ConsoleGotoXY(7, 2);
  ConsoleWriteLn();
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 3);
}

TEST_F(Console, ReadLineEchoesAndEditsUntilEnter) {
  // The length 8 is needed because the literal holds a zero byte, where a plain conversion would
  // stop. Code 1 and the pair of zero and 0x3B must leave no trace in the line.
  sim::PushKeys(std::string("abX\bc\x01\0\x3b", 8) + "d\rnext");
  Str255 line;
  ConsoleReadLine(&line);
  EXPECT_EQ(sim::ToString(line), "abcd");
  EXPECT_EQ(sim::RowText(1).substr(0, 5), "abcd ");
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 2);
  EXPECT_EQ(ConsoleReadKey(), 'n');  // keys after Enter stay queued
}

TEST_F(Console, ReadLineBackspaceOnAnEmptyLineDoesNothing) {
  // Starting in column 5 leaves room to the left, so a backspace that wrongly moved the cursor
  // would put z elsewhere.
  ConsoleGotoXY(5, 1);
  sim::PushKeys("\b\bz\r");
  Str255 line;
  ConsoleReadLine(&line);
  EXPECT_EQ(sim::ToString(line), "z");
  EXPECT_EQ(sim::CharAt(5, 1), 'z');
}

TEST_F(Console, ReadLineKeepsAtMost255Characters) {
  // 254 letters and b make exactly 255, the most a Str255 holds.
  sim::PushKeys(std::string(254, 'a') + "bcd\b\be\r");
  Str255 line;
  ConsoleReadLine(&line);
  // c and d were ignored, so the two backspaces remove b and the last a.
  EXPECT_EQ(sim::ToString(line), std::string(253, 'a') + "e");
}

TEST_F(Console, ReadLineEndsWhenTheKeyboardEnds) {
  sim::PushKeys("abc");
  Str255 line;
  ConsoleReadLine(&line);
  EXPECT_EQ(sim::ToString(line), "abc");
  // With no keys left the read gives 13, the code of Enter, so a loop waiting for Enter ends
  // instead of hanging.
  EXPECT_EQ(ConsoleReadKey(), 13);
}

TEST_F(Console, KeysArriveOnTheVirtualClock) {
  sim::PushKeysAt(sim::NowMs() + 5000, "k");
  EXPECT_FALSE(ConsoleKeyPressed());
  // Reading waits by moving the clock to the key's due time, five seconds past noon.
  EXPECT_EQ(ConsoleReadKey(), 'k');
  EXPECT_EQ(sim::NowMs(), 12u * 3600 * 1000 + 5000);
  EXPECT_FALSE(ConsoleKeyPressed());
}

TEST_F(Console, SoundGoesToTheSpeaker) {
  ConsoleSound(440);
  sim::AdvanceMs(250);
  ConsoleNoSound();
  EXPECT_EQ(sim::SpeakerLog(),
            (std::vector<std::string>{"tone 440@12:00:00.000", "off@12:00:00.250"}));
}

}  // namespace
