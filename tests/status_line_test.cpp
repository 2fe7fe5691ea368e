#include "doorkit/status_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "door_fixture.h"
#include "doorkit/door_state.h"
#include "oracle/page_file.h"
#include "platform/video.h"
#include "sim/sim.h"

namespace {

constexpr uint8_t kBar = 0x5E;  // yellow on magenta
constexpr uint8_t kDot = 0x53;  // cyan on magenta

const std::string kDots(1, '\xFA');

std::string AttrRow(int row) {
  std::string attrs;
  for (int col = 1; col <= 80; ++col) {
    attrs.push_back(static_cast<char>(sim::AttrAt(col, row)));
  }
  return attrs;
}

class StatusLine : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    DoorState.NodeNumber = 1;
    DoorState.UserName = StrOf("Jane Smith");
    DoorState.TimeAllowed = 45;
    DoorState.StartTime = {12, 0, 0};
    DoorState.StatusRedraw = true;
    DoorState.LocalMode = true;
  }

  // The attributes of a drawn bar: cyan dots at 10, 43-45 and 59-61.
  static std::string BarAttrs() {
    std::string attrs(80, static_cast<char>(kBar));
    for (int col : {10, 43, 44, 45, 59, 60, 61}) {
      attrs[col - 1] = static_cast<char>(kDot);
    }
    return attrs;
  }

  static std::vector<uint16_t> Page() {
    std::vector<uint16_t> cells;
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        cells.push_back(static_cast<uint16_t>(sim::AttrAt(col, row) << 8 | sim::CharAt(col, row)));
      }
    }
    return cells;
  }
};

// Everything right of the name, as it stands from column 43 to 80.
std::string RightPart(const std::string& minutes) {
  return " " + kDots + " ALT-C to Chat " + kDots + " Time Left: " + minutes + " ";
}

TEST_F(StatusLine, FirstDrawFillsRow25WithNodeNameHintAndMinutes) {
  struct Case {
    uint8_t node;
    std::string name;
    std::string expected;  // the whole row
  };
  const std::string name40 = "Maximilian Alexander von Hohenberg-Tanne";  // 40
  const std::string name75 = std::string(69, 'N') + "ZZZZZZ";
  const std::vector<Case> cases = {
      {1, "Jane Smith",
       " Node #1 " + kDots + " Jane Smith" + std::string(21, ' ') + RightPart("45 mins")},
      {12, "Jane Smith",
       " Node #12" + kDots + " Jane Smith" + std::string(21, ' ') + RightPart("45 mins")},
      // The third digit stands in column 10, under the dot.
      {123, "Jane Smith",
       " Node #12" + kDots + " Jane Smith" + std::string(21, ' ') + RightPart("45 mins")},
      // 31 characters fill the space up to the separator exactly.
      {1, std::string(31, 'A'),
       " Node #1 " + kDots + " " + std::string(31, 'A') + RightPart("45 mins")},
      // A longer name is covered by the later fields from column 43 on.
      {1, name40, " Node #1 " + kDots + " " + name40.substr(0, 31) + RightPart("45 mins")},
      // A name running past the page shows only where no field covers it:
      // columns 72 and 80, and it is cut at the end of the row.
      {1, name75,
       " Node #1 " + kDots + " " + std::string(31, 'N') + " " + kDots + " ALT-C to Chat " + kDots +
           " Time Left:N45 minsN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("node " + std::to_string(c.node) + ", name of " + std::to_string(c.name.size()));
    SetUp();
    DoorState.NodeNumber = c.node;
    DoorState.UserName = StrOf(c.name.c_str());
    UpdateStatusLine();
    EXPECT_EQ(sim::RowText(25), c.expected);
    EXPECT_EQ(AttrRow(25), BarAttrs());
    EXPECT_FALSE(DoorState.StatusRedraw);
  }
}

TEST_F(StatusLine, MinutesFieldIsSevenCharactersFromColumn73) {
  struct Case {
    int16_t allowed;
    std::string field;  // columns 72 to 80
    int exitCode;
  };
  const std::vector<Case> cases = {
      {0, " 0  mins ", 0},     {9, " 9  mins ", -1},   {10, " 10 mins ", -1},
      {99, " 99 mins ", -1},   {100, " 100mins ", -1}, {999, " 999mins ", -1},
      {1000, "         ", -1},  // cannot be shown: the field keeps the bar's blanks
      {-1, "         ", 0},     // never written, and the time is up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("allowed " + std::to_string(c.allowed));
    SetUp();
    DoorState.TimeAllowed = c.allowed;
    EXPECT_EQ(sim::RunUntilHalt([] { UpdateStatusLine(); }), c.exitCode);
    EXPECT_EQ(sim::RowText(25).substr(71), c.field);
    EXPECT_EQ(sim::AttrAt(73, 25), kBar);
  }
}

TEST_F(StatusLine, LaterRefreshesRewriteOnlyTheMinutes) {
  UpdateStatusLine();
  const std::string first = sim::RowText(25);

  DoorState.NodeNumber = 7;
  DoorState.UserName = StrOf("Someone Else");
  VideoPutCell(30, 25, 'X', 0x07);
  sim::SetTime(12, 5, 0);
  UpdateStatusLine();

  std::string expected = first;
  expected[29] = 'X';
  expected.replace(72, 7, "40 mins");
  EXPECT_EQ(sim::RowText(25), expected);
  EXPECT_EQ(sim::AttrAt(30, 25), 0x07);
}

TEST_F(StatusLine, AFieldThatCannotShowKeepsItsLastValue) {
  UpdateStatusLine();
  DoorState.TimeAllowed = 1045;
  UpdateStatusLine();
  EXPECT_EQ(sim::RowText(25).substr(72, 7), "45 mins");
}

TEST_F(StatusLine, TimeUpEndsTheDoorWithTheLineOnTheLocalConsoleOnly) {
  DoorState.TimeAllowed = 0;
  DoorState.LocalMode = false;
  DoorState.MultitaskerKind = MultitaskerValue::kDesqview;
  EXPECT_EQ(sim::RunUntilHalt([] { UpdateStatusLine(); }), 0);

  ASSERT_FALSE(sim::PlainLines().empty());
  EXPECT_EQ(sim::PlainLines().back(), "You ran out of time!");
  // The caller gets the line end and nothing of the words.
  EXPECT_EQ(sim::Transmitted(), "\r\n");

  bool normalCursor = false;
  for (const sim::GateCall& call : sim::GateLog()) {
    normalCursor |= call.number == 0x10 && call.in.ax == 0x0100 && call.in.cx == 0x0607;
    EXPECT_NE(call.number, 0x15) << "no time slice once the time is up";
  }
  EXPECT_TRUE(normalCursor);
}

TEST_F(StatusLine, SixtyMinutesLastUntilTheSixtiethMinuteTurns) {
  DoorState.TimeAllowed = 60;
  sim::SetTime(12, 59, 59);
  EXPECT_EQ(sim::RunUntilHalt([] { UpdateStatusLine(); }), -1);
  EXPECT_EQ(sim::RowText(25).substr(72, 7), "1  mins");

  sim::SetTime(13, 0, 0);
  EXPECT_EQ(sim::RunUntilHalt([] { UpdateStatusLine(); }), 0);
  EXPECT_EQ(sim::RowText(25).substr(72, 7), "0  mins");
  EXPECT_EQ(sim::PlainLines().back(), "You ran out of time!");
}

TEST_F(StatusLine, ARefreshGivesUpATimeSlice) {
  DoorState.MultitaskerKind = MultitaskerValue::kDesqview;
  UpdateStatusLine();
  ASSERT_FALSE(sim::GateLog().empty());
  EXPECT_EQ(sim::GateLog().back().number, 0x15);
  EXPECT_EQ(sim::GateLog().back().in.ax, 0x1000);
}

TEST_F(StatusLine, ElapsedTimeCountsWholeMinutesAndCrossesMidnight) {
  struct Case {
    int now[3];
    int start[3];
    int16_t hours;
    int16_t minutes;
  };
  const std::vector<Case> cases = {
      {{12, 0, 59}, {12, 0, 0}, 0, 0},    {{12, 1, 0}, {12, 0, 0}, 0, 1},
      {{12, 59, 59}, {12, 0, 0}, 0, 59},  {{13, 0, 0}, {12, 0, 0}, 1, 0},
      {{14, 30, 10}, {12, 0, 20}, 2, 29}, {{0, 10, 0}, {23, 50, 0}, 0, 20},
      {{11, 0, 0}, {12, 0, 0}, 23, 0},  // an earlier hour is the next day
      {{12, 0, 0}, {12, 30, 0}, 0, 0},  // clock set back within the hour
  };
  for (const Case& c : cases) {
    const ElapsedResult r =
        ElapsedTime(c.now[0], c.now[1], c.now[2], c.start[0], c.start[1], c.start[2]);
    EXPECT_EQ(r.hours, c.hours) << c.now[0] << ":" << c.now[1] << ":" << c.now[2];
    EXPECT_EQ(r.minutes, c.minutes) << c.now[0] << ":" << c.now[1] << ":" << c.now[2];
  }
}

TEST_F(StatusLine, MinutesUsedAcrossMidnight) {
  DoorState.StartTime = {23, 50, 0};
  sim::SetTime(0, 10, 0);
  EXPECT_EQ(MinutesUsed(), 20);
  EXPECT_EQ(MinutesLeft(), 25);
}

TEST_F(StatusLine, StatusWriteStaysInsideThePage) {
  struct Cell {
    int col;
    int row;
    char ch;
  };
  struct Case {
    uint8_t col;
    uint8_t row;
    std::string text;
    std::vector<Cell> cells;  // every cell written, in white on light grey
  };
  const std::vector<Case> cases = {
      {1, 1, "", {}},
      {5, 3, "ab", {{5, 3, 'a'}, {6, 3, 'b'}}},
      // A row's last column is followed by the next row's first.
      {79, 24, "abcd", {{79, 24, 'a'}, {80, 24, 'b'}, {1, 25, 'c'}, {2, 25, 'd'}}},
      // Cut at (80,25).
      {78, 25, "abcdef", {{78, 25, 'a'}, {79, 25, 'b'}, {80, 25, 'c'}}},
      {1, 26, "ab", {}},
      {255, 255, "ab", {}},
      // Cells before the page are skipped; the rest land in order.
      {0, 1, "abc", {{1, 1, 'b'}, {2, 1, 'c'}}},
      {0, 0, "abc", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("(" + std::to_string(c.col) + "," + std::to_string(c.row) + ") \"" + c.text +
                 "\"");
    sim::Reset();
    std::vector<uint16_t> expected = Page();
    for (const Cell& cell : c.cells) {
      expected[(cell.row - 1) * 80 + (cell.col - 1)] =
          static_cast<uint16_t>(0x7F << 8 | static_cast<uint8_t>(cell.ch));
    }
    StatusWrite(c.col, c.row, StrOf(c.text.c_str()), 15, 7);
    EXPECT_EQ(Page(), expected);
  }
}

// Row 25 of the expected pages: "row 25", then "chars" and "attrs" with one
// line of 80 hex cells each.
std::pair<std::string, std::string> LoadStatusRow(const std::string& name) {
  PageFile row;
  ReadPageFile(std::string(VRASKO_FIXTURES) + "/pages/" + name, &row);
  std::string chars;
  std::string attrs;
  for (const std::vector<uint8_t>& cells : row.chars) {
    chars.append(cells.begin(), cells.end());
  }
  for (const std::vector<uint8_t>& cells : row.attrs) {
    attrs.append(cells.begin(), cells.end());
  }
  return {chars, attrs};
}

TEST(StatusLinePages, EveryScreenRunLeavesTheExpectedRow25) {
  struct Run {
    const char* status;
    std::vector<std::string> words;
    bool remote;  // the DOOR.SYS caller instead of Sysop at the local log-in
  };
  const std::vector<Run> runs = {
      {"adopt.status", {"MyDoor", "ADOPT", "/L"}, false},
      {"thanks_three_users.status", {"MyDoor", "THANKS", "users.txt", "/L"}, false},
      {"thanks_one_user.status", {"MyDoor", "THANKS", "users.txt", "/L"}, false},
      {"thanks_no_user_file.status", {"MyDoor", "THANKS", "users.txt", "/L"}, false},
      {"command_line_error.status", {}, true},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.status);
    sim::Reset();
    const auto [chars, attrs] = LoadStatusRow(run.status);
    ASSERT_EQ(chars.size(), 80u);
    ASSERT_EQ(attrs.size(), 80u);
    sim::SetFile("vrasko.cfg", door::ExampleConfig());
    if (run.remote) {
      sim::SetFile("DOOR.SYS", door::DoorSys());
    } else {
      sim::PushKeys("Sysop\r");
    }
    sim::PushKeys("\r");  // the prompt's key

    // Nothing clears row 25 on the way out, so the end shows the prompt's row.
    ASSERT_EQ(sim::RunProgram(run.words), 0);
    EXPECT_EQ(sim::RowText(25), chars);
    EXPECT_EQ(AttrRow(25), attrs);
  }
}

}  // namespace
