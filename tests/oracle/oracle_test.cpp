// The caller's screen, as an independent terminal emulator draws it from the
// bytes sent, against the local page, cell by cell over rows 1-24.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "doorkit/door_state.h"
#include "doorkit/output.h"
#include "oracle/screen_texts.h"
#include "oracle/vterm_screen.h"
#include "platform/console.h"
#include "sim/sim.h"
#include "util/cp437.h"

namespace {

Str255 S(const std::string& text) {
  return StrOfBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Each row is 79 columns wide, one short of the page, so the line end that PipeWriteLn adds moves
// down exactly one row with no wrap at column 80.
void DrawFrame() {
  ClearScreen();
  for (const char* row : kFrameRows) {
    PipeWriteLn(S(Art(row)));
  }
}

// The two halves of a row follow each other without a move and together fill columns 3 to 76, so a
// frame already drawn keeps its columns 1-2 and 77-79.
void DrawLogo() {
  for (const LogoRow& logo : kLogoRows) {
    MoveCursor(3, logo.row);
    PipeWrite(S(Art(logo.first)));
    PipeWrite(S(Art(logo.second)));
  }
}

void DrawVersionAndCredit() {
  MoveCursor(10, 9);
  PipeWrite(S(kVersionLabel));
  PipeWrite(S(kVersionText));
  MoveCursor(43, 9);
  PipeWrite(S(kCredit));
}

// Integer division gives the filled cells: 37 percent makes 7 of \xB1 and 13 of \xB0, 4 percent
// makes none filled. The number is not padded, so draw rising values; a shorter one would leave
// the old text's last letter behind.
void DrawBar(int percent) {
  MoveCursor(20, 23);
  PipeWrite(S("|15Waiting: "));
  for (int cell = 0; cell < 20; ++cell) {
    PipeWrite(S(cell < percent / 5 ? "|01\xB1" : "|09\xB0"));
  }
  PipeWrite(S("|15 "));
  PipeWrite(S(std::to_string(percent)));
  PipeWrite(S("|13% |15Complete"));
}

void DrawPrompt() {
  MoveCursor(1, 23);
  ClearToEol();
  MoveCursor(1, 23);
  PipeWrite(CentreText(S(kPrompt)));
}

struct Scene {
  const char* name;
  std::function<void()> draw;
};

// The door's local tab stops; the terminal is given the same so that the
// text around a tab can be compared (a caller's own stops may lie elsewhere).
std::vector<int> DoorTabStops() {
  std::vector<int> stops;
  for (int col = 8; col <= 80; col += 8) {
    stops.push_back(col);
  }
  return stops;
}

// A remote caller with ANSI after start-up: window rows 1-24, colours 7 on 0
// on both sides, the emulator's own colours 15 on 0.
void StartRemoteAnsi() {
  // Reset comes before the settings so that it cannot undo them, and because the comparison takes
  // all of sim::Transmitted, which must hold this scene's bytes alone.
  sim::Reset();
  DoorState.AnsiOn = true;
  DoorState.LocalMode = false;
  DoorState.PortOpen = true;
  DoorState.CurFore = 7;
  DoorState.CurBack = 0;
  DoorState.Ansi.EmuFore = 15;
  DoorState.Ansi.EmuBack = 0;
  ConsoleWindow(1, 1, 80, 24);
}

std::string Glyphs(int row) {
  std::string out;
  for (int col = 1; col <= 80; ++col) {
    char utf8[4];
    out.append(utf8, Cp437ToUtf8(sim::CharAt(col, row), utf8));
  }
  return out;
}

// A board's log-in banner on the caller's screen before the door starts:
// three lines, the cursor at the start of row 4.
const std::string kBanner = "Welcome to the board\r\nNode 1\r\nStarting the door...\r\n";

// The caller's terminal, of the given family, already showing what came
// before the door (banner) when the door's bytes arrive.
void ExpectSameScreens(CallerTerminal kind, const std::string& before) {
  CallerScreen caller(80, 25, kind);
  caller.SetTabStops(DoorTabStops());
  caller.Feed(before);
  caller.Feed(sim::Transmitted());
  int mismatches = 0;
  for (int row = 1; row <= 24 && mismatches < 10; ++row) {
    for (int col = 1; col <= 80 && mismatches < 10; ++col) {
      const CallerCell remote = caller.CellAt(col, row);
      const uint32_t ch = Cp437ToUnicode(sim::CharAt(col, row));
      const int attr = sim::AttrAt(col, row);
      // A blank shows no foreground, and terminals erase without bold.
      const bool blank = ch == ' ' && remote.ch == ' ';
      // The attribute byte holds the foreground in bits 0-3 and the background in bits 4-6, so
      // 0x1E is 14 on 1; bit 7 is not compared. The background must match even under a blank.
      if (remote.ch == ch && remote.back == (attr >> 4 & 7) &&
          (blank || remote.fore == (attr & 15))) {
        continue;
      }
      ++mismatches;
      ADD_FAILURE() << "cell (" << col << "," << row << "): local U+" << std::hex << ch << " "
                    << (attr & 15) << " on " << (attr >> 4 & 7) << ", caller U+" << remote.ch << " "
                    << std::dec << remote.fore << " on " << remote.back
                    << "\n local:  " << Glyphs(row) << "\n caller: " << caller.RowUtf8(row);
    }
  }
  if (sim::CursorRow() <= 24) {
    EXPECT_EQ(caller.CursorCol(), sim::CursorCol());
    EXPECT_EQ(caller.CursorRow(), sim::CursorRow());
  }
}

void RunScenes(const std::vector<Scene>& scenes, CallerTerminal kind = CallerTerminal::kAnsiBbs,
               const std::string& before = "") {
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.name);
    StartRemoteAnsi();
    scene.draw();
    ExpectSameScreens(kind, before);
  }
}

// The texts above are copied by hand; their widths catch a slip.
TEST(ScreenTexts, FrameRowsAreSeventyNineWideAndLogoRowsSpanColumnsThreeToSeventySix) {
  for (const char* row : kFrameRows) {
    EXPECT_EQ(VisibleLength(S(Art(row))), 79) << row;
  }
  for (const LogoRow& logo : kLogoRows) {
    EXPECT_EQ(VisibleLength(S(Art(logo.first))) + VisibleLength(S(Art(logo.second))), 74)
        << static_cast<int>(logo.row);
  }
}

const std::vector<Scene>& ScreenScenes() {
  static const std::vector<Scene> scenes = {
      {"frame", DrawFrame},
      {"logo",
       [] {
         ClearScreen();
         DrawLogo();
       }},
      {"adopt screen",
       [] {
         DrawFrame();
         DrawLogo();
         DrawVersionAndCredit();
         MoveCursor(30, 22);
         PipeWrite(S(kAdoptLabel));
         PipeWrite(S("MYDOOR"));
         // The three bars overwrite each other on row 23 and the prompt then clears that row. The
         // comparison runs after the whole scene, so it sees the prompt and would catch any piece
         // of a bar left beside it.
         DrawBar(4);
         DrawBar(37);
         DrawBar(100);
         DrawPrompt();
       }},
      {"thanks screen",
       [] {
         DrawFrame();
         DrawLogo();
         DrawVersionAndCredit();
         MoveCursor(20, 22);
         PipeWrite(S(kThanksLabel));
         PipeWrite(S("MYDOOR"));
         PipeWrite(S(kThanksTail));
         DrawPrompt();
       }},
      {"error screen",
       [] {
         ClearScreen();
         PipeWriteLn(S("|12Error|07: no mode"));
         PipeWriteLn(S("|15second line"));
       }},
      {"clear screen in colour",
       [] {
         SendRaw(S("before"));
         SetColours(15, 4);
         ClearScreen();
         SendRaw(S("after\r\n\nnext"));
       }},
  };
  return scenes;
}

TEST(Oracle, ScreensLookTheSameToTheCaller) {
  RunScenes(ScreenScenes());
}

// Terminals that do not home on a clear, with a board's banner still on them.
TEST(Oracle, ScreensLookTheSameOnAnXtermClassTerminalAfterABanner) {
  // A drawing that relied on the clear to home the cursor would begin on row 4 here.
  RunScenes(ScreenScenes(), CallerTerminal::kXterm, kBanner);
}

TEST(Oracle, ColoursLookTheSameToTheCaller) {
  RunScenes({
      {"every foreground on every background",
       [] {
         // From the second row on, SetBack runs while foreground 15 is still set and SetFore(0)
         // follows, so turning the bright colour off must not lose the new background.
         for (int back = 0; back <= 7; ++back) {
           MoveCursor(1, static_cast<uint8_t>(back + 1));
           SetBack(static_cast<uint8_t>(back));
           for (int fore = 0; fore <= 15; ++fore) {
             SetFore(static_cast<uint8_t>(fore));
             SendRaw(S("Ab"));
           }
         }
       }},
      {"background after foreground",
       [] {
         // Only the first Xy of a row has the row's own foreground: row 2 writes Xy in 1 on 0, z
         // in 14 on 7, then Xy in 14 on 1, since SetBack leaves the foreground alone.
         for (int fore = 0; fore <= 15; ++fore) {
           MoveCursor(1, static_cast<uint8_t>(fore + 1));
           SetFore(static_cast<uint8_t>(fore));
           for (int back = 0; back <= 7; ++back) {
             SetBack(static_cast<uint8_t>(back));
             SendRaw(S("Xy"));
             SetColours(static_cast<uint8_t>(15 - fore), static_cast<uint8_t>(7 - back));
             SendRaw(S("z"));
           }
         }
       }},
      {"pipe codes",
       [] {
         PipeWriteLn(S("|01a|02b|03c|04d|05e|06f|07g|08h|09i|10j|11k|12l|13m|14n|15o"));
         PipeWriteLn(S("|17|15a|18b|19c|20d|21e|22f|23g|16h|00i|24j| 7k|$Cl"));
         PipeWriteLn(S("||07a|x5 |7x |CR|04|20red on red|16|CR"));
         PipeWrite(S("|14end|"));
       }},
      {"text with its own colours",
       [] {
         SendRaw(S("\x1b[0mA\x1b[1;31mB\x1b[32mC\x1b[0;44mD\x1b[1;33;41mE\x1b[0m F"));
         SendRaw(S("\x1b[0;30;47mG\x1b[1mH\x1b[0;1;36mI\x1b[0;35mJ\x1b[1;37;40mK\x1b[m"));
         MoveCursor(1, 3);
         // The last sequence is cut between two calls: ESC[0;1;3 and 4m have to join into 0;1;34,
         // so a half-read sequence must outlive one SendRaw.
         SendRaw(S("\x1b[0;37;46mcyan\x1b[0;1;30mgrey\x1b[0;1;3"));
         SendRaw(S("4mblue\x1b[0m"));
       }},
  });
}

TEST(Oracle, CursorMovesAndClearsLookTheSameToTheCaller) {
  RunScenes({
      {"moves and clears",
       [] {
         // Fills 79 columns of each row, from b on row 1 to y on row 24, so that the erasures
         // below have letters to remove and a misplaced one shows.
         for (int row = 1; row <= 24; ++row) {
           MoveCursor(1, static_cast<uint8_t>(row));
           SendRaw(S(std::string(79, static_cast<char>('a' + row % 26))));
         }
         SetColours(14, 1);
         MoveCursor(40, 5);
         ClearToEol();
         MoveCursor(10, 10);
         SendRaw(S("\x1b[K"));
         SetColours(2, 0);
         // After mid the cursor stands at column 43; ^ lands at (43,9), v at (48,11), < at (47,11)
         // just left of it, and @ at (1,1).
         SendRaw(S("\x1b[12;40fmid\x1b[3A^\x1b[2B\x1b[4Cv\x1b[2D<\x1b[H@"));
         SendRaw(S("\x1b[15;20Hsave\x1b[s\x1b[20;1H\x1b[u!"));
         // The literals are split after \x1b because a hex escape takes in every hex digit that
         // follows it, and the 7 or 8 would become part of the number.
         SendRaw(
             S("\x1b[1;31m\x1b"
               "7\x1b[22;70H\x1b[0;32mx\x1b"
               "8*"));
       }},
      {"erase below and above",
       [] {
         for (int row = 1; row <= 24; ++row) {
           MoveCursor(1, static_cast<uint8_t>(row));
           SendRaw(S(std::string(60, '=')));
         }
         // Erases from (30,18) to the end of the page, then from the top through (15,6), with blue
         // as the current background, so the colour of the erased cells is compared as well.
         SendRaw(S("\x1b[0;44m\x1b[18;30H\x1b[J\x1b[6;15H\x1b[1J\x1b[0m"));
       }},
      {"tabs",
       [] {
         // With stops at 8 and 16, b lands at column 8 and c at 16. In row 2 the first tab moves
         // just one column, from 7 to 8; in row 3 the cursor already stands on a stop and must go
         // on to 16.
         SendRaw(S("a\tb\tc"));
         MoveCursor(7, 2);
         SendRaw(S("\tx\t\ty"));
         MoveCursor(8, 3);
         SendRaw(S("\t|"));
       }},
      {"every glyph",
       [] {
         // Rows begin at codes 32, 96, 160 and 224, and the last holds only 32 glyphs. Sixty-four
         // a row stays clear of the wrap; codes below 32 are left out, as they include controls
         // such as tab and ESC.
         for (int first = 32; first < 256; first += 64) {
           std::string line;
           for (int ch = first; ch < first + 64 && ch < 256; ++ch) {
             line += static_cast<char>(ch);
           }
           SendRaw(S(line));
           NewLine();
         }
       }},
  });
}

}  // namespace
