/*
 * Each test prints a line with PrintCodedLine and compares the exact bytes the caller receives.
 * The line's first character picks the scheme: a bar turns on bar codes, a backtick turns on
 * backtick codes, and otherwise the line is sent as it stands; the other scheme's mark is then
 * plain text. Colours set by a code stay in DoorState after the line ends, so the table cases
 * start from a fresh caller.
 */
#include "app/coded_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "doorkit/door_state.h"
#include "sim/sim.h"

namespace {

Str255 S(const std::string& text) {
  return sim::ToStr(text);
}

const std::string kEsc = "\x1b";

// A caller with ANSI, grey on black; every table case starts from here.
void FreshCaller() {
  sim::Reset();
  DoorState.AnsiOn = true;
  DoorState.LocalMode = false;
  DoorState.CurFore = 7;
  DoorState.CurBack = 0;
}

class CodedLines : public ::testing::Test {
 protected:
  void SetUp() override { FreshCaller(); }
};

struct LineCase {
  std::string line;
  std::string sent;  // what the caller receives
};

// Resets first, so neither the colours nor the transmitted bytes of the previous case leak into
// this one.
void ExpectSent(const LineCase& c) {
  FreshCaller();
  PrintCodedLine(S(c.line));
  EXPECT_EQ(sim::Transmitted(), c.sent) << '"' << c.line << '"';
}

TEST_F(CodedLines, PlainLinesPrintEveryCharacter) {
  const LineCase cases[] = {
      {"", ""},
      {"Hello |12there", "Hello |12there"},
      {"a`1b", "a`1b"},
      {" |07", " |07"},
  };
  for (const LineCase& c : cases) {
    ExpectSent(c);
  }
}

TEST_F(CodedLines, PipeLinesConsumeTheBarAndTwoCharacters) {
  // Two characters after the bar are read by the number rule, which allows a leading blank and $
  // for hex but no trailing blank. Values 1-15 set the foreground and 16-23 the background less
  // 16, so 23 sends 47. Other values send nothing, but their characters are still consumed.
  const LineCase cases[] = {
      {"|12Hi", kEsc + "[1;31mHi"},
      {"|01a|15b", kEsc + "[0;34ma" + kEsc + "[1;37mb"},
      {"|16x|23y", kEsc + "[40mx" + kEsc + "[47my"},
      {"|00a|24b|99c", "abc"},
      {"|1 x", "x"},  // "1 " is no number: the blank goes too
      {"| 5x", kEsc + "[0;35mx"},
      {"|$Fa", kEsc + "[1;37ma"},
      {"|-1a", "a"},
      {"|CRab", "ab"},  // no line break in configured lines
      {"|abX", "X"},
      {"|07a`1b", kEsc + "[0;37ma`1b"},
      {"|01a||05b", kEsc + "[0;34ma5b"},  // "||0" reads as no number
      {"|", ""},
      {"|0", ""},
      {"|1", kEsc + "[0;34m"},  // one character left after the bar
      {"|01ab|", kEsc + "[0;34mab"},
  };
  for (const LineCase& c : cases) {
    ExpectSent(c);
  }
}

TEST_F(CodedLines, BacktickLinesFollowTheCodeTable) {
  // The character after the backtick is consumed even when unknown, so "``1a" prints "1a". After r
  // comes a background digit; rr reads one more character and orders the colours differently, so
  // rr4 sends 41, red. With q, r changes nothing while rr falls back to background 0.
  const LineCase cases[] = {
      {"`1a`0b", kEsc + "[0;34ma" + kEsc + "[1;32mb"},
      {"`2`3`4`5`6`7`8`9", kEsc + "[0;32m" + kEsc + "[0;36m" + kEsc + "[0;31m" + kEsc + "[0;35m" +
                               kEsc + "[0;33m" + kEsc + "[0;37m" + kEsc + "[1;30m" + kEsc +
                               "[1;34m"},
      {"`!`@`#`$`%x",
       kEsc + "[1;36m" + kEsc + "[1;31m" + kEsc + "[1;35m" + kEsc + "[1;33m" + kEsc + "[1;37mx"},
      {"`r1x", kEsc + "[44mx"},
      {"`r8x`r0y", "x" + kEsc + "[40my"},  // 8 has no text to send
      {"`r9x", "x"},
      {"`rqx", "x"},
      {"`rrqx", kEsc + "[40mx"},
      {"`rr4x", kEsc + "[41mx"},
      {"`R1", "1"},
      {"`B1", "1"},  // codes are case-sensitive
      {"``1a", "1a"},
      {"`a|12b", "|12b"},
      {"`|12x", "12x"},  // backtick and bar go, the rest is text
      {"`", ""},
      {"`1a`", kEsc + "[0;34ma"},
      {"`r", ""},
      {"`rr", ""},
  };
  for (const LineCase& c : cases) {
    ExpectSent(c);
  }
}

// The emulator's cursor report follows the request's "n" on the line, as when
// each character goes alone; a plain line is one send, so it comes last there.
TEST_F(CodedLines, CursorReportFollowsTheRequestItAnswers) {
  // The x fills column 1, so the emulator reports row 1, column 2. In the third case a colour
  // change goes out in the middle of the request, and the emulator must still finish it at the n.
  const std::string report = kEsc + "[1;2R";
  const LineCase cases[] = {
      {"|10x" + kEsc + "[6ny", kEsc + "[1;32mx" + kEsc + "[6n" + report + "y"},
      {"`0x" + kEsc + "[6nyn", kEsc + "[1;32mx" + kEsc + "[6n" + report + "yn"},
      {"|10x" + kEsc + "[6|12ny", kEsc + "[1;32mx" + kEsc + "[6" + kEsc + "[1;31mn" + report + "y"},
      {"x" + kEsc + "[6ny", "x" + kEsc + "[6ny" + report},
  };
  for (const LineCase& c : cases) {
    ExpectSent(c);
  }
}

TEST_F(CodedLines, CodesAtTheEndOfAFullLineStopThere) {
  const std::string grey = kEsc + "[0;37m";
  const std::string x250(250, 'x');
  const std::string x251(251, 'x');
  const std::string x252(252, 'x');
  const LineCase cases[] = {
      {"|07" + x250 + "|1", grey + x250 + kEsc + "[0;34m"},
      {"|07" + x251 + "|", grey + x251},
      {"`7" + x251 + "`2", grey + x251 + kEsc + "[0;32m"},
      {"`7" + x252 + "`", grey + x252},
      {"`7" + x250 + "`rr", grey + x250},
  };
  for (const LineCase& c : cases) {
    // Guards the lengths: the closing code must end exactly at position 255, where reading on
    // would leave the string. For example, 3 + 250 + 2 characters make up the first line.
    ASSERT_EQ(c.line.size(), 255u);
    ExpectSent(c);
  }
}

// Colours with no ANSI text still land in CurFore and CurBack although nothing is sent. The single
// r form takes 8 but not 9, which leaves the background at 0, while rr takes 9.
TEST_F(CodedLines, OutOfRangeColoursArePassedToTheKit) {
  const struct {
    std::string line;
    std::string sent;
    uint8_t fore, back;
  } cases[] = {
      {"`^a", "a", 16, 0}, {"`ba", "a", 20, 0},  {"`ya", "a", 30, 0},
      {"`r8a", "a", 7, 8}, {"`rr9a", "a", 7, 9}, {"`r9a", "a", 7, 0},
  };
  for (const auto& c : cases) {
    FreshCaller();
    PrintCodedLine(S(c.line));
    EXPECT_EQ(sim::Transmitted(), c.sent) << '"' << c.line << '"';
    EXPECT_EQ(DoorState.CurFore, c.fore) << '"' << c.line << '"';
    EXPECT_EQ(DoorState.CurBack, c.back) << '"' << c.line << '"';
  }
}

TEST_F(CodedLines, ColoursLastBeyondTheLine) {
  // The trailing |17 sends background 1 at once, though no text follows it in this line. No reset
  // comes between the two calls.
  PrintCodedLine(S("|14Name|17"));
  PrintCodedLine(S("plain"));
  EXPECT_EQ(DoorState.CurFore, 14);
  EXPECT_EQ(DoorState.CurBack, 1);
  EXPECT_EQ(sim::Transmitted(), kEsc + "[1;33mName" + kEsc + "[44mplain");
}

TEST_F(CodedLines, TheLocalScreenShowsTheTextInItsColours) {
  DoorState.LocalMode = true;
  // Red on black is 04h; r1 changes only the background, giving 14h. The bar is text in a backtick
  // line.
  PrintCodedLine(S("`4A`r1B|C"));
  EXPECT_EQ(sim::Transmitted(), "");
  EXPECT_EQ(sim::RowText(1).substr(0, 4), "AB|C");
  EXPECT_EQ(sim::AttrAt(1, 1), 0x04);
  EXPECT_EQ(sim::AttrAt(2, 1), 0x14);
  EXPECT_EQ(sim::AttrAt(4, 1), 0x14);
}

}  // namespace
