// The adopt and thanks screens, the progress bar and the key prompt, held to
// the expected pages in tests/fixtures/pages (format in its README).
#include "app/screens.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "door_fixture.h"
#include "doorkit/door_state.h"
#include "doorkit/output.h"
#include "oracle/page_file.h"
#include "platform/gate.h"
#include "sim/sim.h"

namespace {

// --- expected pages

using Page = PageFile;

// The local page as it stood at one moment: rows 1-24 and the cursor.
struct Shot {
  // Indexed [row - 1][col - 1], as in PageFile, while the screen positions are 1-based.
  std::vector<std::vector<uint8_t>> chars;
  std::vector<std::vector<uint8_t>> attrs;
  int col = 0;
  int row = 0;
};

// The checks are EXPECT because the ASSERT forms cannot be used in a function that returns a
// value. The row counts matter: Differences indexes chars and attrs by page.rows.
Page LoadPage(const std::string& name) {
  Page page;
  ReadPageFile(std::string(VRASKO_FIXTURES) + "/pages/" + name, &page);
  EXPECT_EQ(page.cols, 80) << name;
  EXPECT_EQ(page.chars.size(), static_cast<size_t>(page.rows)) << name;
  EXPECT_EQ(page.attrs.size(), static_cast<size_t>(page.rows)) << name;
  return page;
}

Shot TakeShot() {
  Shot shot;
  for (int row = 1; row <= 24; ++row) {
    std::vector<uint8_t> chars;
    std::vector<uint8_t> attrs;
    for (int col = 1; col <= 80; ++col) {
      chars.push_back(sim::CharAt(col, row));
      attrs.push_back(sim::AttrAt(col, row));
    }
    shot.chars.push_back(chars);
    shot.attrs.push_back(attrs);
  }
  shot.col = sim::CursorCol();
  shot.row = sim::CursorRow();
  return shot;
}

// Any of the four phases will do, since the moment of the shot decides which one is showing.
bool SpinnerGlyph(uint8_t ch) {
  return ch == '\\' || ch == '|' || ch == '/' || ch == '-';
}

// The cells that differ (the first few) and a cursor out of place; empty
// when the shot shows the page.
std::string Differences(const Page& page, const Shot& shot) {
  std::ostringstream out;
  int differing = 0;
  for (int row = 1; row <= page.rows && row <= static_cast<int>(shot.chars.size()); ++row) {
    for (int col = 1; col <= page.cols; ++col) {
      const uint8_t ch = shot.chars[row - 1][col - 1];
      const uint8_t attr = shot.attrs[row - 1][col - 1];
      const uint8_t wantCh = page.chars[row - 1][col - 1];
      const uint8_t wantAttr = page.attrs[row - 1][col - 1];
      if (ch == wantCh && attr == wantAttr) {
        continue;
      }
      // A turning spinner is let through only in its own cell, with one of its glyphs and in its
      // own colour; the page's cell there has already been accepted above.
      if (col == page.spinnerCol && row == page.spinnerRow && SpinnerGlyph(ch) &&
          attr == page.spinnerAttr) {
        continue;
      }
      // Counting goes on after the eighth cell though listing stops, so nine differences give
      // eight lines and "9 cells differ".
      if (++differing <= 8) {
        char text[80];
        std::snprintf(text, sizeof text, "(%d,%d) %02X/%02X, expected %02X/%02X\n", col, row, ch,
                      attr, wantCh, wantAttr);
        out << text;
      }
    }
  }
  if (differing > 8) {
    out << differing << " cells differ\n";
  }
  // A page can list several cursor positions and one match is enough; a page that lists none
  // always reports the cursor.
  bool cursorFits = false;
  for (const auto& [col, row] : page.cursors) {
    cursorFits = cursorFits || (col == shot.col && row == shot.row);
  }
  if (!cursorFits) {
    out << "cursor at (" << shot.col << "," << shot.row << ")\n";
  }
  return out.str();
}

const std::string kExampleConfig = door::ExampleConfig();

// Counted on from twelve hours: AtSecond(6) is (43200 + 6) * 1000 = 43206000. The result is never
// the 0 that keyAtMs keeps for a waiting key.
uint32_t AtSecond(int second) {
  return (12 * 3600 + static_cast<uint32_t>(second)) * 1000;
}

// --- whole runs of the program

struct PageRun {
  const char* page;
  std::vector<std::string> words;
  std::string users;  // the user list file's bytes; empty: no such file
  bool remote;        // a DOOR.SYS caller instead of the local log-in
  uint32_t keyAtMs;   // when the prompt's key comes; 0: waiting before the prompt
};

// GoogleTest finds this by the argument's type and names a failing run by its page instead of
// dumping the struct's bytes.
void PrintTo(const PageRun& run, std::ostream* out) {
  *out << run.page;
}

class PageRunTest : public ::testing::TestWithParam<PageRun> {
 protected:
  void SetUp() override { sim::Reset(); }
};

// The page is taken at every time slice the door gives away (a DESQview
// here): the last one is the prompt's, once its key waits.
TEST_P(PageRunTest, RowsOneToTwentyFourAtThePromptAreTheExpectedPage) {
  const PageRun& run = GetParam();
  const Page page = LoadPage(run.page);
  sim::SetFile("vrasko.cfg", kExampleConfig);
  if (!run.users.empty()) {
    sim::SetFile("users.txt", run.users);
  }
  if (run.remote) {
    sim::SetFile("DOOR.SYS", door::DoorSys());
  } else {
    // The local log-in reads its name from the same key queue, so this must be pushed before the
    // prompt's Enter.
    sim::PushKeys("Sysop\r");
  }
  if (run.keyAtMs == 0) {
    sim::PushKeys("\r");
  } else {
    sim::PushKeysAt(run.keyAtMs, "\r");
  }
  // The DESQview check goes through DOS's set-date call, 21h function 2Bh, where AL = FFh means
  // there is none. Clearing AL lets the door find one and give its time away through interrupt
  // 15h, which is where the shots are taken.
  sim::ScriptInterrupt(0x21, 0x2B, [](Registers& regs) { regs.ax &= 0xFF00; });
  Shot shot;
  // Each slice overwrites the shot, so after the run it holds the last one. The capture by
  // reference needs shot to outlive the run.
  sim::ScriptInterrupt(0x15, 0x10, [&shot](Registers&) { shot = TakeShot(); });

  ASSERT_EQ(sim::RunProgram(run.words), 0);

  EXPECT_EQ(Differences(page, shot), "");
  // Differences accepts both the page's cell and a spinner glyph in this place; this check settles
  // which of them it has to be.
  EXPECT_EQ(SpinnerGlyph(shot.chars[page.spinnerRow - 1][page.spinnerCol - 1]), run.keyAtMs != 0)
      << "the spinner turns only while no key waits";
}

const std::string kThreeUsers = door::ReadFile(std::string(VRASKO_EXAMPLES) + "/users.txt");
const std::string kOneUser = door::ReadFile(std::string(VRASKO_FIXTURES) + "/pages/users_one.txt");

// An empty user list means that no users.txt is set up at all. The runs with a key time of 0 show
// the prompt without a spinner, those with a time show it turning.
INSTANTIATE_TEST_SUITE_P(
    Screens, PageRunTest,
    ::testing::Values(
        PageRun{"adopt.page", {"MyDoor", "ADOPT", "/L"}, "", false, AtSecond(6)},
        PageRun{"thanks_three_users.page",
                {"MyDoor", "THANKS", "users.txt", "/L"},
                kThreeUsers,
                false,
                0},
        PageRun{"thanks_one_user.page",
                {"MyDoor", "THANKS", "users.txt", "/L"},
                kOneUser,
                false,
                AtSecond(2)},
        PageRun{"thanks_no_user_file.page", {"MyDoor", "THANKS", "users.txt", "/L"}, "", false, 0},
        PageRun{"command_line_error.page", {}, "", true, AtSecond(2)}),
    [](const ::testing::TestParamInfo<PageRun>& run) {
      // Test names may not contain a dot, so "adopt.page" becomes "adopt". The part before the dot
      // has to differ between the runs.
      std::string name = run.param.page;
      return name.substr(0, name.find('.'));
    });

// --- the screens' parts on a started door

class ScreensTest : public door::DoorTest {};

Str255 S(const std::string& text) {
  return sim::ToStr(text);
}

TEST_F(ScreensTest, ConfiguredLinesStartInTheColoursTheLineBeforeLeft) {
  ASSERT_TRUE(door::StartLocal());
  const char* lines[10] = {"plain start",
                           "|12red|19",
                           "plain after pipe",
                           "`%white`r2",
                           "",
                           "next",
                           "`0|12 text",
                           "plain",
                           "",
                           ""};
  // All ten lines are replaced, so none of the configured ones can bring in colours of its own.
  for (int i = 0; i < 10; ++i) {
    AppState.AdoptLines[i] = S(lines[i]);
  }
  // -1 tells that the screen returned without halting the door; the hang-up and idle tests below
  // end with exit code 0 instead.
  ASSERT_EQ(sim::RunUntilHalt(ShowAdoptScreen), -1);

  struct Start {
    int row;
    uint8_t ch;
    uint8_t attr;
  };
  // Line i stands on row 11 + i from column 10. "|12" makes row 12 0x0C, and its closing "|19"
  // sets background 19 - 16 = 3, seen as 0x3C on row 13. "`%" turns the foreground to 15, 0x3F,
  // and "`r2" the background to 2, so row 16 is 0x2F. "`0" then gives colour 10, 0x2A, which row
  // 18 inherits.
  const Start starts[] = {
      {11, 'p', 0x08},  // the logo's dark grey on black
      {12, 'r', 0x0C}, {13, 'p', 0x3C}, {14, 'w', 0x3F},
      {16, 'n', 0x2F}, {17, '|', 0x2A},  // a bar in a backtick line is text
      {18, 'p', 0x2A},
  };
  for (const Start& start : starts) {
    EXPECT_EQ(sim::CharAt(10, start.row), start.ch) << "row " << start.row;
    EXPECT_EQ(sim::AttrAt(10, start.row), start.attr) << "row " << start.row;
  }
  EXPECT_EQ(sim::CharAt(10, 15), ' ') << "an empty line leaves the frame's blanks";
}

TEST_F(ScreensTest, CallerGetsTheCursorReportRightAfterTheRequestInAConfiguredLine) {
  ASSERT_TRUE(door::StartRemote());
  AppState.AdoptLines[0] = S("|10x\x1b[6ny");
  sim::ClearTransmitted();
  ASSERT_EQ(sim::RunUntilHalt(ShowAdoptScreen), -1);
  // The line starts at row 11, column 10, so after "x" the cursor is in column 11 and the report
  // reads 11;11. It has to stand before "y": answered after the whole line, it would give column
  // 12.
  EXPECT_NE(sim::Transmitted().find("x\x1b[6n\x1b[11;11Ry"), std::string::npos);
}

TEST_F(ScreensTest, UserLinesGoOnInTheColoursTheThanksLinesLeft) {
  ASSERT_TRUE(door::StartLocal());
  // "`#" leaves colour 13, which the first user line on row 17 takes over as 0x0D. Its "|x" is no
  // code and is printed; "|11" on the next row then lasts into row 19.
  AppState.ThanksLines[4] = S("`#last");
  AppState.UserLines[0] = S("first user|x");
  AppState.UserLines[1] = S("|11second");
  AppState.UserLines[2] = S("third");
  ASSERT_EQ(sim::RunUntilHalt(ShowThanksScreen), -1);
  EXPECT_EQ(sim::AttrAt(30, 17), 0x0D);
  EXPECT_EQ(sim::RowText(17).substr(29, 12), "first user|x");
  EXPECT_EQ(sim::AttrAt(30, 18), 0x0B);
  EXPECT_EQ(sim::AttrAt(30, 19), 0x0B);
}

// The bar's row from column 20, characters and attributes, at each step: the
// pause of a remote door tests the carrier once per 50 ms step.
TEST_F(ScreensTest, BarShowsItsCellsAndPercentAtEachStep) {
  ASSERT_TRUE(door::StartRemote());
  AppState.StepDelayText = S("50");
  std::vector<std::string> texts;
  std::vector<std::string> attrs;
  // The door asks interrupt 14h function 03h for the port's status in each step's pause, after the
  // step is drawn. The handler records the row there and then answers the call, so entry percent -
  // 1 belongs to that percent. The prompt's own polling may add entries after the hundredth.
  sim::ScriptInterrupt(0x14, 0x03, [&](Registers& regs) {
    std::string text;
    std::string attr;
    for (int col = 20; col <= 80; ++col) {
      text += static_cast<char>(sim::CharAt(col, 23));
      attr += static_cast<char>(sim::AttrAt(col, 23));
    }
    texts.push_back(text);
    attrs.push_back(attr);
    regs.ax = MakeWord(0x60, 0x88);  // carrier, nothing received
  });
  sim::PushKeys("\r");
  ASSERT_EQ(sim::RunUntilHalt(RunProgressBar), -1);
  ASSERT_GE(texts.size(), 100u);

  const std::string full(1, '\xB1');
  const std::string empty(1, '\xB0');
  auto cells = [&](int n) {
    std::string text;
    for (int i = 0; i < 20; ++i) {
      text += i < n ? full : empty;
    }
    return text;
  };
  // Full cells are blue, 1, and those still empty bright blue, 9; the two runs add up to the bar's
  // 20 cells.
  auto cellAttrs = [](int n) {
    return std::string(static_cast<size_t>(n), '\x01') + std::string(20 - n, '\x09');
  };
  struct Step {
    int percent;
    int full;
  };
  // A cell fills for each whole 5 percent: 4 / 5 is 0, 5 / 5 is 1 and 100 / 5 is 20, so the first
  // two cases stand on either side of the first change.
  for (const Step& step : {Step{4, 0}, Step{5, 1}, Step{100, 20}}) {
    SCOPED_TRACE(step.percent);
    const std::string number = std::to_string(step.percent);
    const std::string want = "Waiting: " + cells(step.full) + " " + number + "% Complete";
    EXPECT_EQ(texts[step.percent - 1].substr(0, want.size()), want);
    // Nine attributes cover "Waiting: ", twenty the bar, then one blank and the digits; the
    // percent sign and the blank after it are in 0x0D, and the last eight are "Complete".
    const std::string wantAttrs = std::string(9, '\x0F') + cellAttrs(step.full) +
                                  std::string(1 + number.size(), '\x0F') + std::string(2, '\x0D') +
                                  std::string(8, '\x0F');
    EXPECT_EQ(attrs[step.percent - 1].substr(0, wantAttrs.size()), wantAttrs);
  }
  // After the bar the row holds the prompt alone.
  EXPECT_EQ(sim::RowText(23).substr(20, 20), std::string(8, ' ') + "Press <ENTER");
}

TEST_F(ScreensTest, StepDelayIsTheTextsNumberAsAnUnsignedCount) {
  struct Delay {
    const char* text;
    uint32_t msPerStep;
  };
  // The whole text must be a number, so the trailing blank in "50 " makes it 0. -1 wraps to 65535
  // in 16 bits, which over 100 steps comes to 6553500 ms.
  const Delay delays[] = {{"", 0}, {"abc", 0}, {"50 ", 0}, {"50", 50}, {"-1", 65535}};
  uint32_t baseline = 0;
  for (const Delay& delay : delays) {
    SCOPED_TRACE(delay.text);
    sim::Reset();
    ASSERT_TRUE(door::StartLocal());
    AppState.StepDelayText = S(delay.text);
    sim::PushKeys("\r");
    const uint32_t start = sim::NowMs();
    ASSERT_EQ(sim::RunUntilHalt(RunProgressBar), -1);
    const uint32_t elapsed = sim::NowMs() - start;
    // The run with the empty text has no delay and must stay first in the list: its time is taken
    // off the others so that the step delays are left exactly.
    if (delay.text[0] == 0) {
      baseline = elapsed;  // the prompt's own polling
      EXPECT_LT(baseline, 100u);
    }
    EXPECT_EQ(elapsed - baseline, 100 * delay.msPerStep);
  }
}

TEST_F(ScreensTest, CallerWhoHangsUpDuringALongBarEndsTheDoorAtOnce) {
  ASSERT_TRUE(door::StartRemote());
  AppState.StepDelayText = S("-1");              // 65535 ms a step
  const uint32_t dropAt = sim::NowMs() + 70000;  // in the second step's pause
  sim::DropCarrierAt(dropAt);
  EXPECT_EQ(sim::RunUntilHalt(RunProgressBar), 0);
  // The pause looks at the carrier every 50 ms, so the loss is noticed within one such slice and
  // not at the end of the 65-second step.
  EXPECT_LE(sim::NowMs() - dropAt, 50u);
  EXPECT_EQ(sim::PlainLines().back(), "User Hung up!  Returning to BBS!");
  // The second step is drawn before its pause begins, so 3% is the first text that must not have
  // gone out.
  EXPECT_EQ(sim::Transmitted().find("3% Complete"), std::string::npos);
}

// 100 steps of 4 s take 400 s, longer than the idle limit of 300 s.
TEST_F(ScreensTest, SlowBarStillLeavesThePromptTheWholeIdleLimit) {
  ASSERT_TRUE(door::StartLocal());
  AppState.StepDelayText = S("4000");
  const uint32_t start = sim::NowMs();
  EXPECT_EQ(sim::RunUntilHalt(RunProgressBar), 0);
  const uint32_t elapsed = sim::NowMs() - start;
  // 400 s of bar and 300 s of idling make 700 s, give or take one. An idle clock running from the
  // start would have ended the door at 300 s, in the middle of the bar.
  EXPECT_GE(elapsed, 699000u);
  EXPECT_LE(elapsed, 701000u);
  EXPECT_NE(sim::RowText(23).find("No activity in 5 minutes - quitting!"), std::string::npos);
}

TEST_F(ScreensTest, PromptStandsInColumnsTwentyNineToFiftyThreeWithTheSpinnerAfterIt) {
  for (bool keyWaiting : {false, true}) {
    SCOPED_TRACE(keyWaiting ? "key already waiting" : "key after a second");
    sim::Reset();
    ASSERT_TRUE(door::StartLocal());
    // Any key ends the prompt, not just Enter, so an "x" serves here.
    if (keyWaiting) {
      sim::PushKeys("x");
    } else {
      sim::PushKeysAt(sim::NowMs() + 1000, "x");
    }
    // PressEnter draws on the row where the cursor stands, so the row is chosen first.
    MoveCursor(1, 23);
    ASSERT_EQ(sim::RunUntilHalt(PressEnter), -1);
    const std::string row = sim::RowText(23);
    EXPECT_EQ(row.substr(0, 28), std::string(28, ' '));
    EXPECT_EQ(row.substr(28, 25), "Press <ENTER> To continue");
    // With a key waiting the prompt returns before the spinner is drawn and column 54 stays blank.
    // In both cases the cursor ends on 53, the prompt's last column: 29 + 25 - 1.
    if (keyWaiting) {
      EXPECT_EQ(sim::CharAt(54, 23), ' ');
    } else {
      EXPECT_TRUE(SpinnerGlyph(sim::CharAt(54, 23)));
      EXPECT_EQ(sim::AttrAt(54, 23), 0x0E);
    }
    EXPECT_EQ(sim::CursorCol(), 53);
    EXPECT_EQ(sim::CursorRow(), 23);
    EXPECT_EQ(DoorState.CurFore, 7);
    EXPECT_EQ(DoorState.CurBack, 0);
  }
}

}  // namespace
