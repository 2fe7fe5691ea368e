/*
 * Byte strings go through AnsiLocalWrite, and the simulated screen, cursor, speaker and transmit
 * log show what the emulator made of them. Its parse state, colours and saved position outlive a
 * call, so steps within one test build on each other and a sequence may be split between calls.
 * The fixture makes rows 1-24 the console window and paints row 25 outside it, so a test can prove
 * that clears, scrolls and moves stay inside.
 */
#include "doorkit/ansi_emulator.h"

#include <gtest/gtest.h>

#include <string>

#include "doorkit/door_state.h"
#include "platform/console.h"
#include "platform/video.h"
#include "sim/sim.h"

namespace {

const std::string kEsc = "\x1b";
const std::string kCsi = "\x1b[";
constexpr uint8_t kStatusAttr = 0x5E;

// Passes the size rather than relying on a terminating zero. A Str255 holds 255 bytes, so longer
// input needs several calls.
void Feed(const std::string& text) {
  AnsiLocalWrite(StrOfBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// As after start-up: window rows 1-24, a status line on row 25, the
// emulator's colours 15 on 0, a remote caller.
class AnsiEmulator : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    DoorState.AnsiOn = true;
    DoorState.PortOpen = true;
    DoorState.Ansi.EmuFore = 15;
    DoorState.Ansi.EmuBack = 0;
    ConsoleWindow(1, 1, 80, 24);
    // Row 25 lies outside the window just set, so it is painted by screen position. Its attribute
    // 5Eh differs from those the tests draw with, so a stray write shows in the colour too.
    for (uint8_t col = 1; col <= 80; ++col) {
      VideoPutCell(col, 25, 'S', kStatusAttr);
    }
  }

  // Every cell of rows 1-24 holds ch (attribute 07h).
  static void FillWindow(uint8_t ch) {
    for (uint8_t row = 1; row <= 24; ++row) {
      for (uint8_t col = 1; col <= 80; ++col) {
        VideoPutCell(col, row, ch, 0x07);
      }
    }
  }

  static void ExpectStatusLineIntact() {
    EXPECT_EQ(sim::RowText(25), std::string(80, 'S'));
    EXPECT_EQ(sim::AttrAt(1, 25), kStatusAttr);
    EXPECT_EQ(sim::AttrAt(80, 25), kStatusAttr);
  }

  static void ExpectCursor(int col, int row) {
    EXPECT_EQ(sim::CursorCol(), col);
    EXPECT_EQ(sim::CursorRow(), row);
  }
};

TEST_F(AnsiEmulator, TextIsDrawnAndControlsActAsOnTheConsole) {
  // The backspace only moves left, so d overwrites c in column 1 and the cursor ends in column 2.
  // The log entry is matched by prefix because the rest of it varies.
  Feed("ab\r\nc\bd\a");
  EXPECT_EQ(sim::RowText(1).substr(0, 3), "ab ");
  EXPECT_EQ(sim::RowText(2).substr(0, 2), "d ");
  ExpectCursor(2, 2);
  ASSERT_FALSE(sim::SpeakerLog().empty());
  EXPECT_EQ(sim::SpeakerLog().back().rfind("bell", 0), 0u);
}

TEST_F(AnsiEmulator, EraseDisplayTwoClearsTheWindowWithTheAttributeAndHomes) {
  FillWindow('x');
  // Blue background (1) under the start foreground 15 gives 1Fh, the attribute the cleared cells
  // must carry.
  Feed(kCsi + "44m");
  ConsoleGotoXY(30, 12);
  Feed(kCsi + "2J");
  EXPECT_EQ(sim::RowText(1), std::string(80, ' '));
  EXPECT_EQ(sim::RowText(24), std::string(80, ' '));
  EXPECT_EQ(sim::AttrAt(40, 24), 0x1F);
  ExpectCursor(1, 1);
  ExpectStatusLineIntact();
}

TEST_F(AnsiEmulator, EraseDisplayThreeDoesNothing) {
  FillWindow('x');
  ConsoleGotoXY(30, 12);
  Feed(kCsi + "3J");
  EXPECT_EQ(sim::RowText(1), std::string(80, 'x'));
  ExpectCursor(30, 12);
}

TEST_F(AnsiEmulator, EraseDisplayBelowClearsFromTheCursorToTheWindowEnd) {
  // An absent mode counts as 0. The cursor's own cell is erased: from column 10, nine x stay and
  // 71 blanks follow. The attribute and window bottom are checked because an erase must leave both
  // as it found them.
  for (const char* mode : {"", "0"}) {
    SCOPED_TRACE(mode);
    FillWindow('x');
    ConsoleGotoXY(10, 5);
    Feed(kCsi + mode + "J");
    EXPECT_EQ(sim::RowText(4), std::string(80, 'x'));
    EXPECT_EQ(sim::RowText(5), std::string(9, 'x') + std::string(71, ' '));
    EXPECT_EQ(sim::RowText(6), std::string(80, ' '));
    EXPECT_EQ(sim::RowText(24), std::string(80, ' '));
    ExpectCursor(10, 5);
    EXPECT_EQ(ConsoleTextAttr(), 0x07);
    EXPECT_EQ(ConsoleWindowBottom(), 24);
    ExpectStatusLineIntact();
  }
}

TEST_F(AnsiEmulator, EraseDisplayAboveClearsFromTheWindowStartToTheCursor) {
  FillWindow('x');
  ConsoleGotoXY(10, 5);
  Feed(kCsi + "1J");
  EXPECT_EQ(sim::RowText(1), std::string(80, ' '));
  EXPECT_EQ(sim::RowText(4), std::string(80, ' '));
  // Erasing upwards takes in the cursor's cell as well, hence ten blanks here against nine kept
  // characters in the downward case.
  EXPECT_EQ(sim::RowText(5), std::string(10, ' ') + std::string(70, 'x'));
  EXPECT_EQ(sim::RowText(6), std::string(80, 'x'));
  ExpectCursor(10, 5);
  EXPECT_EQ(ConsoleTextAttr(), 0x07);

  // At the last column of the last row the whole window goes, and nothing
  // scrolls.
  FillWindow('x');
  ConsoleGotoXY(80, 24);
  Feed(kCsi + "1J");
  EXPECT_EQ(sim::RowText(24), std::string(80, ' '));
  EXPECT_EQ(sim::RowText(1), std::string(80, ' '));
  ExpectCursor(80, 24);
  ExpectStatusLineIntact();
}

struct MoveCase {
  std::string seq;
  int col;
  int row;
};

TEST_F(AnsiEmulator, CursorCommandsMoveWithinTheWindowOrNotAtAll) {
  // A move that would leave the window is dropped whole, not clamped: from row 10, 14B reaches row
  // 24 but 15B stays. Zero, missing, negative or unreadable numbers count as 1, so -5C moves one
  // column. Large counts are no exception: 266 is 10 modulo 256 and 256 is 0, yet neither moves
  // the cursor.
  const MoveCase cases[] = {
      {"30;1H", 10, 10},  // row beyond the screen
      {"0;0H", 1, 1},     {"5H", 1, 5},     {"H", 1, 1},      {"3;7f", 7, 3},
      {"25;1H", 10, 10},  // the status line's row is outside the window
      {"10;81H", 10, 10}, {"x;yH", 1, 1},   {"A", 10, 9},     {"0A", 10, 9},
      {"3A", 10, 7},      {"10A", 10, 10},  {"266A", 10, 10}, {"B", 10, 11},
      {"14B", 10, 24},    {"15B", 10, 10},  {"C", 11, 10},    {"70C", 80, 10},
      {"71C", 10, 10},    {"256C", 10, 10}, {"D", 9, 10},     {"9D", 1, 10},
      {"10D", 10, 10},    {"-5C", 11, 10},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.seq);
    ConsoleGotoXY(10, 10);
    Feed(kCsi + c.seq);
    ExpectCursor(c.col, c.row);
  }
  ConsoleGotoXY(5, 10);
  Feed(kCsi + "9D");
  ExpectCursor(5, 10);
}

TEST_F(AnsiEmulator, TwoCharacterEscapesMoveClearAndSwallow) {
  // From column 5, row 5, ESC A goes up to row 4 and "hi" leaves the cursor in column 7. ESC B and
  // ESC C then lead to column 8, row 5, where z lands.
  ConsoleGotoXY(5, 5);
  Feed(kEsc + "Ahi");
  EXPECT_EQ(sim::RowText(4).substr(4, 3), "hi ");
  Feed(kEsc + "B" + kEsc + "Cz");
  EXPECT_EQ(sim::CharAt(8, 5), 'z');
  Feed(kEsc + "Hq");
  EXPECT_EQ(sim::CharAt(1, 1), 'q');
  // Row 4 still holds "hi" in columns 5 and 6, so a blank row proves the erase reached them.
  ConsoleGotoXY(2, 4);
  Feed(kEsc + "K");
  EXPECT_EQ(sim::RowText(4), std::string(80, ' '));
  // An unknown escape, ESC itself included, swallows one character only.
  ConsoleGotoXY(1, 8);
  Feed(kEsc + "Qxy" + kEsc + kEsc + "w");
  EXPECT_EQ(sim::RowText(8).substr(0, 4), "xyw ");
}

TEST_F(AnsiEmulator, SelectGraphicRenditionFollowsTheBoldRule) {
  // The steps run in order on one state, so each expected attribute depends on those before it.
  // Bold adds 8 to later foregrounds: 31 is red, 4, and becomes 12 (Ch). Code 7 is no plain swap,
  // since 07h gives 70h but 0Fh gives 7Fh. An empty parameter acts as 0: in "0;42;;36" it wipes
  // the green background before cyan is set, leaving 03h.
  const struct {
    std::string seq;
    uint8_t attr;
  } steps[] = {
      {"44m", 0x1F},                       // before any foreground: bright white
      {"1;31m", 0x1C},     {"32m", 0x1A},  // bold stays in force
      {"2m", 0x1A},                        // the bright colour stays...
      {"33m", 0x16},                       // ...later ones are dark
      {"0m", 0x07},        {"7m", 0x70},   {"0;1;37m", 0x0F},
      {"7m", 0x7F},        {"0;4m", 0x01}, {"m", 0x07},
      {"5;99m", 0x07},     {";31m", 0x04}, {"0;1;31;44;32m", 0x1C},  // a fifth parameter is ignored
      {"0;42;;36m", 0x03},                                           // the empty third is a reset
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.seq);
    Feed(kCsi + s.seq);
    EXPECT_EQ(ConsoleTextAttr(), s.attr);
    EXPECT_EQ(DoorState.Ansi.EmuFore, s.attr & 0x0F);
    EXPECT_EQ(DoorState.Ansi.EmuBack, s.attr >> 4);
  }
  EXPECT_EQ(DoorState.CurFore, 0);  // the output layer's colours are its own
  Feed(kCsi + "1;33mX");
  EXPECT_EQ(sim::AttrAt(1, 1), 0x0E);
}

TEST_F(AnsiEmulator, StatusRequestIsAnsweredRowFirstExceptInLocalMode) {
  ConsoleGotoXY(10, 5);
  Feed(kCsi + "6n");
  EXPECT_EQ(sim::Transmitted(), kCsi + "5;10R");
  // Emptied so that the second reply is compared alone; the parameter 99 gets the same answer as
  // 6.
  sim::ClearTransmitted();
  Feed(kCsi + "?99n");
  EXPECT_EQ(sim::Transmitted(), kCsi + "5;10R");

  sim::ClearGateLog();
  DoorState.LocalMode = true;
  Feed(kCsi + "6n");
  EXPECT_TRUE(sim::GateLog().empty());
  ExpectCursor(10, 5);
}

TEST_F(AnsiEmulator, FormFeedClearsTheWindow) {
  FillWindow('x');
  ConsoleGotoXY(9, 9);
  Feed("\f");
  EXPECT_EQ(sim::RowText(1), std::string(80, ' '));
  EXPECT_EQ(sim::RowText(24), std::string(80, ' '));
  ExpectCursor(1, 1);
  ExpectStatusLineIntact();
}

TEST_F(AnsiEmulator, SaveAndRestoreShareOneSlot) {
  // Bold yellow on blue is 1Eh. ESC 7 stores it with the position, and ESC 8 must bring both back
  // after the reset and the move.
  Feed(kCsi + "1;33;44m");
  ConsoleGotoXY(20, 7);
  Feed(kEsc + "7" + kCsi + "0m" + kCsi + "3;3H" + kEsc + "8");
  ExpectCursor(20, 7);
  EXPECT_EQ(ConsoleTextAttr(), 0x1E);

  ConsoleGotoXY(4, 2);
  Feed(kCsi + "s" + kCsi + "0m" + kCsi + "9;9H" + kCsi + "u");
  ExpectCursor(4, 2);
  EXPECT_EQ(ConsoleTextAttr(), 0x07);  // CSI u restores no attribute
  ConsoleGotoXY(50, 20);
  Feed(kEsc + "8");  // the position CSI s saved, the attribute of ESC 7
  ExpectCursor(4, 2);
  EXPECT_EQ(ConsoleTextAttr(), 0x1E);
}

TEST_F(AnsiEmulator, RestoreBeforeAnySaveSetsBlackOnBlackAndStays) {
  ConsoleGotoXY(6, 6);
  Feed(kEsc + "8");
  ExpectCursor(6, 6);
  EXPECT_EQ(ConsoleTextAttr(), 0x00);
}

TEST_F(AnsiEmulator, UnfinishedSequenceCollectsUntilAFinal) {
  ConsoleGotoXY(5, 5);
  // The letters h, e, l and o are no finals here, so they are collected, as is the ESC inside the
  // sequence. The resulting parameter is no number, so B moves by one row.
  Feed(kCsi + "?25hel");
  Feed("lo 1\x1b;Bz");  // B ends it: one row down, then z is text
  EXPECT_EQ(sim::RowText(5), std::string(80, ' '));
  EXPECT_EQ(sim::CharAt(5, 6), 'z');
  EXPECT_FALSE(DoorState.Ansi.InEscape);
  EXPECT_FALSE(DoorState.Ansi.InCsi);
}

TEST_F(AnsiEmulator, SequencesSplitAcrossWritesCarryOver) {
  ConsoleGotoXY(1, 3);
  Feed(kEsc);
  // The 3 and the 1 arrive in different writes and must join to 31, bold red, 0Ch.
  Feed("[1;3");
  Feed("1mR");
  EXPECT_EQ(sim::CharAt(1, 3), 'R');
  EXPECT_EQ(sim::AttrAt(1, 3), 0x0C);
}

TEST_F(AnsiEmulator, OverlongSequenceIsCutAndStillEnds) {
  ConsoleGotoXY(1, 1);
  // Two writes of 200 semicolons overfill the 255-byte buffer. The final m must still be
  // recognised, reset the colours through its empty parameters and empty the buffer.
  Feed(kCsi + std::string(200, ';'));
  Feed(std::string(200, ';'));
  EXPECT_EQ(DoorState.Ansi.SeqText.len, 255);
  Feed("mok");
  EXPECT_EQ(sim::RowText(1).substr(0, 3), "ok ");
  EXPECT_EQ(DoorState.Ansi.SeqText.len, 0);
  EXPECT_EQ(ConsoleTextAttr(), 0x07);
}

TEST_F(AnsiEmulator, TabsStopAtMultiplesOfEight) {
  // A tab writes blanks until the cursor stands on a multiple of eight, and at least one: from
  // column 8 it goes on to 16. From column 80 one blank wraps to the next row and seven more lead
  // to column 8. The stop's own cell keeps its x.
  const struct {
    int col;
    int endCol;
    int endRow;
  } cases[] = {{1, 8, 3}, {7, 8, 3}, {8, 16, 3}, {80, 8, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.col);
    FillWindow('x');
    ConsoleGotoXY(static_cast<uint8_t>(c.col), 3);
    Feed("\t");
    ExpectCursor(c.endCol, c.endRow);
    const std::string row3 = sim::RowText(3);
    if (c.endRow == 3) {
      EXPECT_EQ(row3.substr(c.col - 1, c.endCol - c.col), std::string(c.endCol - c.col, ' '));
      EXPECT_EQ(row3[c.endCol - 1], 'x');
    } else {
      EXPECT_EQ(row3[79], ' ');
      EXPECT_EQ(sim::RowText(4).substr(0, 8), "       x");
    }
  }
}

TEST_F(AnsiEmulator, TabInANarrowWindowEnds) {
  // With five columns no multiple of eight can be reached, so the tab needs a second limit: five
  // blanks fill row 1, three go into row 2, and z follows in column 4.
  ConsoleWindow(1, 1, 5, 24);
  Feed("\tz");
  EXPECT_EQ(sim::CharAt(4, 2), 'z');  // eight blanks over two rows of five
}

TEST_F(AnsiEmulator, ScrollRegionIsAWindowWithinRowsOneToTwentyFour) {
  Feed(kCsi + "5;10r");
  EXPECT_EQ(ConsoleWindowTop(), 5);
  EXPECT_EQ(ConsoleWindowBottom(), 10);
  ExpectCursor(1, 5);
  // Rows count from the window's top, so row 6 is screen row 10, the region's last. Two line feeds
  // there scroll "last" up to row 8.
  Feed(kCsi + "6;1H" + "last\n\n");  // scrolls inside the region only
  EXPECT_EQ(sim::RowText(8).substr(0, 5), "last ");

  // A refused region leaves the old one in force. A lone parameter is the bottom row, as 12r shows
  // below, so 30r fails for lying beyond row 24.
  const struct {
    std::string seq;
    int top;
    int bottom;
  } refused[] = {{"1;25r", 5, 10}, {"10;5r", 5, 10}, {"-1;4r", 5, 10}, {"30r", 5, 10}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.seq);
    Feed(kCsi + c.seq);
    EXPECT_EQ(ConsoleWindowTop(), c.top);
    EXPECT_EQ(ConsoleWindowBottom(), c.bottom);
  }

  Feed(kCsi + "r");
  EXPECT_EQ(ConsoleWindowTop(), 1);
  EXPECT_EQ(ConsoleWindowBottom(), 24);
  ExpectCursor(1, 1);
  Feed(kCsi + "12r");
  EXPECT_EQ(ConsoleWindowTop(), 1);
  EXPECT_EQ(ConsoleWindowBottom(), 12);
  Feed(kCsi + "0;0r");
  EXPECT_EQ(ConsoleWindowBottom(), 24);
  ExpectStatusLineIntact();
}

TEST_F(AnsiEmulator, NothingReachesTheStatusLine) {
  // Line feeds on row 24 and a run of y from its last column force scrolling at the window's edge,
  // while 25;1H and 1;25r name the status row itself and must be refused.
  Feed(kCsi + "24;1H" + std::string(100, '\n') + "text" + kCsi + "25;1Hx" + kCsi + "99B" + kCsi +
       "J" + kCsi + "1J" + kCsi + "1;25r" + kCsi + "24;80H" + std::string(200, 'y') + "\f" + kEsc +
       "B" + kEsc + "B\t\t" + kCsi + "r" + kCsi + "24;79H\t\t");
  ExpectStatusLineIntact();
}

}  // namespace
