/*
 * Checks the door's output calls on both sides at once: the bytes sent to the caller, and the
 * characters, attributes and cursor of the local window. The calls act on the global DoorState,
 * which the fixture sets afresh for each test, and the results are read back through sim. Sent
 * bytes pile up until they are cleared, so a test clears them between its preparation and the call
 * it checks. Loops that need an empty page reset the simulation and then set the window and the
 * flags again.
 */
#include "doorkit/output.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "doorkit/door_state.h"
#include "platform/console.h"
#include "platform/video.h"
#include "sim/sim.h"

namespace {

Str255 S(const std::string& text) {
  return StrOfBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// A std::string, so that adding a literal or a char from kDigit joins text instead of moving a
// pointer.
const std::string kEsc = "\x1b";
// ANSI colour digit of each PC colour 0-7.
const char kDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

// Remote caller with ANSI, the local window at rows 1-24 as after start-up.
class Output : public ::testing::Test {
 protected:
  // The reset has to come first, as it also puts the DoorState flags back; after it ANSI is off.
  void SetUp() override {
    sim::Reset();
    DoorState.AnsiOn = true;
    DoorState.LocalMode = false;
    DoorState.PortOpen = true;
    DoorState.Ansi.EmuFore = 15;
    ConsoleWindow(1, 1, 80, 24);
  }
};

TEST_F(Output, DarkForegroundRestatesTheBackgroundBrightOneSetsBoldOnly) {
  for (int back = 0; back <= 7; ++back) {
    for (int fore = 0; fore <= 15; ++fore) {
      SCOPED_TRACE(testing::Message() << "fore " << fore << " back " << back);
      sim::ClearTransmitted();
      // The background is set behind SetBack's back, in DoorState and in the console alike, so
      // that the bytes checked below come from SetFore alone.
      DoorState.CurBack = static_cast<uint8_t>(back);
      ConsoleTextBackground(static_cast<uint8_t>(back));
      SetFore(static_cast<uint8_t>(fore));
      // A dark colour needs SGR 0 to end an earlier bold, but 0 also drops the background, which
      // must then be stated again unless it is black. SGR 1 leaves the background alone, so a
      // bright colour goes without it. On back 4, fore 3 gives 0;36;41 and fore 11 gives 1;36.
      std::string want;
      if (fore >= 8) {
        want = kEsc + "[1;3" + kDigit[fore - 8] + "m";
      } else if (back == 0) {
        want = kEsc + "[0;3" + kDigit[fore] + "m";
      } else {
        want = kEsc + "[0;3" + kDigit[fore] + ";4" + kDigit[back] + "m";
      }
      EXPECT_EQ(sim::Transmitted(), want);
      EXPECT_EQ(ConsoleTextAttr(), back << 4 | fore);
      EXPECT_EQ(DoorState.CurFore, fore);
    }
  }
}

TEST_F(Output, ForegroundTextsMatchTheirWrittenForm) {
  DoorState.CurBack = 4;
  // The sequences are spelt out here, so this test does not lean on kDigit as the loop above does.
  SetFore(3);
  EXPECT_EQ(sim::Transmitted(), kEsc + "[0;36;41m");
  sim::ClearTransmitted();
  SetFore(11);
  EXPECT_EQ(sim::Transmitted(), kEsc + "[1;36m");
}

TEST_F(Output, ForegroundAboveFifteenBlinksLocallyAndSendsNothing) {
  // The low four bits are the colour and bit 7 of the attribute is blink: 20 is 16 + 4 and shows
  // as 0x84, 255 as 0x8F. CurFore still keeps the full number.
  const struct {
    uint8_t colour;
    uint8_t attr;
  } cases[] = {{16, 0x80}, {20, 0x84}, {30, 0x8E}, {255, 0x8F}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.colour));
    SetFore(c.colour);
    EXPECT_EQ(sim::Transmitted(), "");
    EXPECT_EQ(ConsoleTextAttr(), c.attr);
    EXPECT_EQ(DoorState.CurFore, c.colour);
  }
}

TEST_F(Output, DarkForegroundOnAStoredBackgroundAboveSevenStatesTheBackgroundShownLocally) {
  SetBack(12);  // shown as red, the low three bits
  sim::ClearTransmitted();
  SetFore(3);
  // 12 is 1100 in binary; its low bits 100 are PC colour 4, which is ANSI digit 1. That gives the
  // 41 here and the 4 in 0x43.
  EXPECT_EQ(sim::Transmitted(), kEsc + "[0;36;41m");
  EXPECT_EQ(ConsoleTextAttr(), 0x43);

  SetBack(8);  // shown as black
  sim::ClearTransmitted();
  SetFore(3);
  EXPECT_EQ(sim::Transmitted(), kEsc + "[0;36m");
  EXPECT_EQ(ConsoleTextAttr(), 0x03);
}

TEST_F(Output, BackgroundSendsItsTextAndKeepsTheForeground) {
  SetFore(14);
  for (int back = 0; back <= 7; ++back) {
    SCOPED_TRACE(back);
    sim::ClearTransmitted();
    SetBack(static_cast<uint8_t>(back));
    EXPECT_EQ(sim::Transmitted(), kEsc + "[4" + kDigit[back] + "m");
    EXPECT_EQ(ConsoleTextAttr(), back << 4 | 14);
    EXPECT_EQ(DoorState.CurBack, back);
  }
  sim::ClearTransmitted();
  // SGR 40-47 has no code for 8, so nothing is sent. The local side shows its low three bits,
  // black, while CurBack stores the 8 itself.
  SetBack(8);
  EXPECT_EQ(sim::Transmitted(), "");
  EXPECT_EQ(ConsoleTextAttr(), 0x0E);
  EXPECT_EQ(DoorState.CurBack, 8);
}

TEST_F(Output, SetColoursChoosesTheForegroundAgainstThePreviousBackground) {
  SetColours(15, 1);
  EXPECT_EQ(sim::Transmitted(), kEsc + "[1;37m" + kEsc + "[44m");
  sim::ClearTransmitted();
  // The foreground goes out first, so it still restates blue, 44, from the call before; red, 41,
  // follows and wins on both sides.
  SetColours(2, 4);
  EXPECT_EQ(sim::Transmitted(), kEsc + "[0;32;44m" + kEsc + "[41m");
  EXPECT_EQ(ConsoleTextAttr(), 0x42);
}

TEST_F(Output, MoveCursorSendsRowFirstAndMovesWithinTheWindow) {
  MoveCursor(10, 5);
  EXPECT_EQ(sim::Transmitted(), kEsc + "[5;10H");
  EXPECT_EQ(sim::CursorCol(), 10);
  EXPECT_EQ(sim::CursorRow(), 5);

  sim::ClearTransmitted();
  MoveCursor(1, 25);  // row 25 is the status line's: the local cursor stays
  EXPECT_EQ(sim::Transmitted(), kEsc + "[25;1H");
  EXPECT_EQ(sim::CursorCol(), 10);
  EXPECT_EQ(sim::CursorRow(), 5);
}

TEST_F(Output, WithAnsiOffColourAndCursorCallsChangeNothing) {
  DoorState.AnsiOn = false;
  // These values and the cursor at (4,4) differ from what the calls below ask for, so a call that
  // got through would show.
  DoorState.CurFore = 7;
  DoorState.CurBack = 0;
  ConsoleGotoXY(4, 4);
  SetFore(12);
  SetBack(3);
  SetColours(9, 2);
  MoveCursor(20, 20);
  EXPECT_TRUE(sim::GateLog().empty());
  EXPECT_EQ(DoorState.CurFore, 7);
  EXPECT_EQ(DoorState.CurBack, 0);
  EXPECT_EQ(ConsoleTextAttr(), 0x07);
  EXPECT_EQ(sim::CursorCol(), 4);
  EXPECT_EQ(sim::CursorRow(), 4);
}

TEST_F(Output, ClearScreenClearsRowsOneToTwentyFourAndHomes) {
  VideoPutCell(5, 25, 'S', 0x5E);
  SendRaw(S("top"));
  MoveCursor(1, 24);
  SendRaw(S("bottom"));
  // Cleared cells take the current attribute: blue background under the foreground 7 makes the
  // 0x17 looked for at the window's far corner.
  SetBack(1);
  sim::ClearTransmitted();
  ClearScreen();
  EXPECT_EQ(sim::Transmitted(), kEsc + "[2J" + kEsc + "[H");
  EXPECT_EQ(sim::RowText(1), std::string(80, ' '));
  EXPECT_EQ(sim::RowText(24), std::string(80, ' '));
  EXPECT_EQ(sim::AttrAt(80, 24), 0x17);
  EXPECT_EQ(sim::CharAt(5, 25), 'S');
  EXPECT_EQ(sim::CursorCol(), 1);
  EXPECT_EQ(sim::CursorRow(), 1);
}

TEST_F(Output, ClearScreenGivesBackTheWholeWindowAfterAScrollRegion) {
  // The local emulation narrows the window to rows 5-10 on this sequence. ClearScreen has to widen
  // it again, or rows outside the region would stay uncleared.
  SendRaw(S(kEsc + "[5;10r"));
  ClearScreen();
  EXPECT_EQ(ConsoleWindowTop(), 1);
  EXPECT_EQ(ConsoleWindowBottom(), 24);
  EXPECT_EQ(sim::CursorRow(), 1);
}

TEST_F(Output, ClearScreenWithAnsiOffIsOneLineEnd) {
  DoorState.AnsiOn = false;
  ConsoleGotoXY(1, 3);
  ConsoleWrite(S("keep"));
  ClearScreen();
  EXPECT_EQ(sim::Transmitted(), "\r\n");
  EXPECT_EQ(sim::RowText(3).substr(0, 4), "keep");
  EXPECT_EQ(sim::CursorCol(), 1);
  EXPECT_EQ(sim::CursorRow(), 4);
}

TEST_F(Output, ClearToEolClearsLocallyAlwaysAndSendsOnlyWithAnsi) {
  for (bool ansi : {true, false}) {
    SCOPED_TRACE(ansi);
    DoorState.AnsiOn = ansi;
    sim::ClearTransmitted();
    ConsoleGotoXY(1, 2);
    ConsoleWrite(S("abcdef"));
    ConsoleGotoXY(3, 2);
    ClearToEol();
    EXPECT_EQ(sim::Transmitted(), ansi ? kEsc + "[K" : "");
    EXPECT_EQ(sim::RowText(2), "ab" + std::string(78, ' '));
  }
}

TEST_F(Output, SendRawInterpretsEscapesLocallyOnlyWithAnsi) {
  const std::string text = "A" + kEsc + "[1;31mB";
  SendRaw(S(text));
  EXPECT_EQ(sim::Transmitted(), text);
  // The sequence takes no cell, so B stands in column 2, in bright red: 8 + 4 = 0x0C.
  EXPECT_EQ(sim::RowText(1).substr(0, 3), "AB ");
  EXPECT_EQ(sim::AttrAt(2, 1), 0x0C);

  sim::Reset();
  ConsoleWindow(1, 1, 80, 24);
  SendRaw(S(text));  // ANSI off: every byte is a glyph
  EXPECT_EQ(sim::Transmitted(), text);
  // Nine bytes fill nine cells, the escape byte among them as character 27 in column 2.
  EXPECT_EQ(sim::RowText(1).substr(0, text.size() + 1), text + " ");
  EXPECT_EQ(sim::CharAt(2, 1), 27);
}

TEST_F(Output, SendLineEndsTheLineOnBothSidesWhateverItsLength) {
  // 80 characters fill row 1 and wrap at once to row 2, so the line end leads to row 3; 253 are
  // three full rows and 13 more, ending on row 4 and then 5. 253 is also the longest text that
  // still has room for CR LF within a 255-byte string; 254 and 255 do not.
  const struct {
    size_t length;
    int row;  // where the local cursor ends, column 1
  } cases[] = {{0, 2}, {3, 2}, {80, 3}, {253, 5}, {254, 5}, {255, 5}};
  for (bool ansi : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "length " << c.length << " ansi " << ansi);
      sim::Reset();
      ConsoleWindow(1, 1, 80, 24);
      DoorState.AnsiOn = ansi;
      const std::string text(c.length, 'x');
      SendLine(S(text));
      EXPECT_EQ(sim::Transmitted(), text + "\r\n");
      EXPECT_EQ(sim::CursorCol(), 1);
      EXPECT_EQ(sim::CursorRow(), c.row);
    }
  }
}

TEST_F(Output, NewLineIsCrLfToTheCaller) {
  ConsoleGotoXY(7, 3);
  NewLine();
  EXPECT_EQ(sim::Transmitted(), "\r\n");
  EXPECT_EQ(sim::CursorCol(), 1);
  EXPECT_EQ(sim::CursorRow(), 4);
}

struct PipeCase {
  std::string in;
  std::string shown;  // row 1 from column 1
  std::string sent;   // with CurFore 14, CurBack 5 before
  uint8_t fore;
  uint8_t back;
};

// The two characters after a bar are tried as a number, in which a leading blank and a hexadecimal
// "$" count: "| 7" is 7, "|$F" is 15. 1-15 set the foreground and 16-23 the background, less 16;
// other numbers vanish without effect. Where there is no number the bar alone is printed and
// reading goes on after it, so in "||07" the second bar still starts a code. At the end of the
// text one digit is enough: "a|7" sets 7, but "|7x" is plain text.
TEST_F(Output, PipeWriteActsOnCodesAndPrintsEverythingElse) {
  const std::string e = kEsc;
  const PipeCase cases[] = {
      {"", "", "", 14, 5},
      {"|", "|", "|", 14, 5},
      {"abc|", "abc|", "abc|", 14, 5},
      {"|x5", "|x5", "|x5", 14, 5},
      {"a|x5", "a|x5", "a|x5", 14, 5},
      {"||07Hi", "|Hi", "|" + e + "[0;37;45mHi", 7, 5},
      {"| 7x", "x", e + "[0;37;45mx", 7, 5},
      {"|$F", "", e + "[1;37m", 15, 5},
      {"a|7", "a", "a" + e + "[0;37;45m", 7, 5},
      {"|7x", "|7x", "|7x", 14, 5},
      {"|ab", "|ab", "|ab", 14, 5},
      {"|cr", "|cr", "|cr", 14, 5},
      {"|01", "", e + "[0;34;45m", 1, 5},
      {"|15", "", e + "[1;37m", 15, 5},
      {"|16", "", e + "[40m", 14, 0},
      {"|23", "", e + "[47m", 14, 7},
      {"|00x", "x", "x", 14, 5},
      {"|24x", "x", "x", 14, 5},
      {"|99x", "x", "x", 14, 5},
      {"|-1x", "x", "x", 14, 5},
      {"|12A|20B", "AB", e + "[1;31mA" + e + "[41mB", 12, 4},
  };
  for (const PipeCase& c : cases) {
    SCOPED_TRACE(c.in);
    sim::Reset();
    ConsoleWindow(1, 1, 80, 24);
    DoorState.AnsiOn = true;
    // Written straight into DoorState, so nothing is sent for them. The console's own attribute
    // does not follow, and the cases do not check it.
    DoorState.CurFore = 14;
    DoorState.CurBack = 5;
    PipeWrite(S(c.in));
    EXPECT_EQ(sim::Transmitted(), c.sent);
    // The whole row is compared, padded with blanks, so a stray character printed after the text
    // would fail too.
    EXPECT_EQ(sim::RowText(1), c.shown + std::string(80 - c.shown.size(), ' '));
    EXPECT_EQ(DoorState.CurFore, c.fore);
    EXPECT_EQ(DoorState.CurBack, c.back);
  }
}

TEST_F(Output, PipeCodeCrEndsTheLineAsNewLineDoes) {
  // The code needs its capitals; "|cr" in the cases above is printed as text.
  PipeWrite(S("ab|CRcd"));
  EXPECT_EQ(sim::Transmitted(), "ab\r\ncd");
  EXPECT_EQ(sim::RowText(1).substr(0, 3), "ab ");
  EXPECT_EQ(sim::RowText(2).substr(0, 3), "cd ");
}

TEST_F(Output, PipeWriteOfAFullStringEndingInACodeOrABarStopsAtItsEnd) {
  // The body is cut so that each text has exactly 255 bytes, the most a Str255 holds; reading on
  // past the bar would leave the string. "|1" counts as colour 1, and shows 253 cells: 253 / 80 =
  // 3 and 253 % 80 = 13, so the cursor is at row 4, column 14.
  const struct {
    std::string tail;
    std::string sentTail;
    size_t shown;
  } cases[] = {
      {"|12", kEsc + "[1;31m", 252},
      {"|1", kEsc + "[0;34m", 253},
      {"|", "|", 255},
      {"x|", "x|", 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    sim::Reset();
    ConsoleWindow(1, 1, 80, 24);
    DoorState.AnsiOn = true;
    const std::string body(255 - c.tail.size(), 'y');
    PipeWrite(S(body + c.tail));
    EXPECT_EQ(sim::Transmitted(), body + c.sentTail);
    EXPECT_EQ(sim::CursorRow(), 1 + static_cast<int>(c.shown / 80));
    EXPECT_EQ(sim::CursorCol(), 1 + static_cast<int>(c.shown % 80));
  }
}

TEST_F(Output, PipeWriteLnEndsWithALineEnd) {
  PipeWriteLn(S("|12Hi"));
  EXPECT_EQ(sim::Transmitted(), kEsc + "[1;31mHi\r\n");
  EXPECT_EQ(sim::CursorRow(), 2);
}

TEST_F(Output, LocalModeNeverCallsTheDriver) {
  // The first call asks for a cursor report, so an answer sent to the port would be noticed as
  // well as the text itself.
  const std::function<void()> calls[] = {
      [] { SendRaw(S("text" + kEsc + "[6n")); },
      [] { SendLine(S("line")); },
      [] { NewLine(); },
      [] { PipeWrite(S("|12a|20b|CR|x")); },
      [] { PipeWriteLn(S("c")); },
      [] { SetFore(3); },
      [] { SetBack(2); },
      [] { SetColours(9, 1); },
      [] { MoveCursor(3, 3); },
      [] { ClearScreen(); },
      [] { ClearToEol(); },
  };
  for (bool ansi : {true, false}) {
    sim::Reset();
    ConsoleWindow(1, 1, 80, 24);
    DoorState.AnsiOn = ansi;
    DoorState.LocalMode = true;
    for (const auto& call : calls) {
      call();
    }
    EXPECT_TRUE(sim::GateLog().empty()) << "ansi " << ansi;
  }
  // This is the pass with ANSI off, where ClearScreen is just a line end and so leaves row 1
  // standing.
  EXPECT_EQ(sim::RowText(1).substr(0, 4), "text");
}

}  // namespace
