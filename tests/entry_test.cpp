// The program's entry: help, dispatch on the mode word, the user list, and
// the exit chain on every way out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "doorkit/door_start.h"
#include "doorkit/door_state.h"
#include "platform/process.h"
#include "sim/sim.h"
#include "startup_fixture.h"

namespace {

using startup::Config;
using startup::DoorSys;
using startup::NumberedLines;
using startup::Text;

// Counts runs of the handler that SetUp installs before the program starts. It stands at the old
// end of the chain, so a count of 1 shows that any newer handler handed on to it exactly once.
int handlerRuns = 0;
void CountingHandler() {
  ++handlerRuns;
}

const char kAdoptMark[] = "Adopt the door";
const char kThanksMark[] = " was Adopted!!";
const char kErrorMark[] = "Error in Command Line";

class EntryTest : public startup::StartupTest {
 protected:
  // The table-driven tests also call this for every case, so that the counter and the handler
  // start afresh each time.
  void SetUp() override {
    StartupTest::SetUp();
    handlerRuns = 0;
    SetExitHandler(CountingHandler);
  }

  // A remote caller, so every screen the entry shows reaches Transmitted().
  static void RemoteCaller() {
    sim::SetFile("vrasko.cfg", Config("DOOR.SYS") + NumberedLines(19, {{2, "0"}}));
    sim::SetFile("DOOR.SYS", DoorSys());
    sim::PushKeys("\r");
  }

  static bool Sent(const std::string& text) {
    return sim::Transmitted().find(text) != std::string::npos;
  }
};

// DoorKitInit's own gate calls are cleared from the log, so the empty log checked below speaks for
// AppMain alone. Help ends the program with code 1, not 0.
TEST_F(EntryTest, HelpPrintsNineLinesAndTouchesNothingElse) {
  sim::SetArgs({"/?"});
  const int code = sim::RunUntilHalt([] {
    DoorKitInit();
    sim::ClearGateLog();
    AppMain();
  });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(sim::PlainLines(),
            (std::vector<std::string>{
                "R:         Welkmarra Version 1.0",
                "R:         ---------------------",
                "R: ",
                "R:/?   - This screen ",
                "R:/B#  - Sets the locked baud rate to #, ex. vrasko.exe /B57600 ",
                "R:/D?  - Path to where the Drop file is found, ex. vrasko.exe /Dc:\\bbs ",
                "R:/L   - Local Mode ",
                "R:/Nx  - x is the node number, ex. glinn.exe /N1 ",
                "R:/Hx  - Used for passing a hot OS/2 com handle to door",
            }));
  // Help comes before any configuration or drop file is opened, and nothing reaches a caller.
  EXPECT_TRUE(sim::OpenLog().empty());
  EXPECT_TRUE(sim::GateLog().empty());
  EXPECT_EQ(sim::Transmitted(), "");
  // No kit handler was installed, and the one before it still ran once.
  EXPECT_EQ(handlerRuns, 1);
  EXPECT_EQ(DoorState.PrevExitHandler, nullptr);
}

struct ModeCase {
  std::vector<std::string> words;
  const char* mark;
};

// The mode word must match as a whole, whatever its case: "adopt" is taken but "ADOPTED" gets the
// error screen. Help counts only as the first word, so "/?" after the door name is an unknown
// mode. A user list that doesn't exist still gives the Thanks screen.
TEST_F(EntryTest, ModeWordInAnyCaseChoosesTheScreen) {
  const ModeCase cases[] = {
      {{"MyDoor", "ADOPT"}, kAdoptMark},
      {{"MyDoor", "adopt"}, kAdoptMark},
      {{"MyDoor", "Thanks"}, kThanksMark},
      {{"MyDoor", "THANKS", "missing.txt"}, kThanksMark},
      {{"MyDoor", "/?"}, kErrorMark},
      {{"MyDoor", "ADOPTED"}, kErrorMark},
      {{"MyDoor"}, kErrorMark},
      {{}, kErrorMark},
  };
  for (const ModeCase& c : cases) {
    SetUp();
    RemoteCaller();
    std::string words;
    for (const std::string& w : c.words) {
      words += w + " ";
    }
    EXPECT_EQ(sim::RunProgram(c.words), 0) << words;
    for (const char* mark : {kAdoptMark, kThanksMark, kErrorMark}) {
      // This compares pointers, not text, which works because the table and this loop name the
      // same three arrays. A string literal put in the table instead would not reliably match.
      // Each case thus proves its own screen was sent and the other two were not.
      EXPECT_EQ(Sent(mark), mark == c.mark) << words << "/ " << mark;
    }
    // The error screen, and only it, is told to the board's log.
    const std::vector<LogNote> note = {LogNote::kUnknownModeWord};
    EXPECT_EQ(sim::LogNotes(), c.mark == kErrorMark ? note : std::vector<LogNote>{}) << words;
    EXPECT_EQ(handlerRuns, 1) << words;
  }
}

// Matching the mode word without regard to case must not alter the door name, neither in the state
// nor on the caller's screen.
TEST_F(EntryTest, DoorNameKeepsItsCase) {
  RemoteCaller();
  EXPECT_EQ(sim::RunProgram({"MyDoor", "adopt"}), 0);
  EXPECT_EQ(Text(AppState.DoorName), "MyDoor");
  EXPECT_TRUE(Sent("MyDoor"));
}

TEST_F(EntryTest, ErrorScreenLinesAreSentInOrder) {
  RemoteCaller();
  EXPECT_EQ(sim::RunProgram({"MyDoor", "WHAT"}), 0);
  const std::string& sent = sim::Transmitted();
  const size_t first = sent.find(kErrorMark);
  const size_t second = sent.find("vrasko.exe ADOPT ");
  const size_t third = sent.find("vrasko.exe THANKS userlist.txt ");
  // All three must be found before they are compared: npos is the largest size_t, so a missing
  // last line would otherwise pass as coming after the others.
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  ASSERT_NE(third, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_TRUE(Sent("If I'm to adopt the file "));
  EXPECT_TRUE(Sent("If I'm to display Thanks"));
}

// The bytes of the user list file, and the three lines that must end up in AppState.UserLines.
struct UserListCase {
  std::string bytes;
  std::string lines[3];
};

// Missing lines come out empty and a fourth is ignored. A line of 300 characters is cut to 255 and
// its other 45 are dropped, so the next entry is "Bob" and not the remainder.
TEST_F(EntryTest, UserListGivesItsFirstThreeLines) {
  const std::string longLine(300, 'u');
  const UserListCase cases[] = {
      {"", {"", "", ""}},
      {"Alice\r\n", {"Alice", "", ""}},
      {"Alice\r\nBob\r\nCarol\r\nDave\r\n", {"Alice", "Bob", "Carol"}},
      {longLine + "\r\nBob\r\n", {std::string(255, 'u'), "Bob", ""}},
  };
  for (const UserListCase& c : cases) {
    SetUp();
    RemoteCaller();
    sim::SetFile("users.txt", c.bytes);
    EXPECT_EQ(sim::RunProgram({"MyDoor", "THANKS", "users.txt"}), 0);
    for (int n = 0; n < 3; ++n) {
      EXPECT_EQ(Text(AppState.UserLines[n]), c.lines[n]) << c.bytes.substr(0, 20);
    }
    // The list must be closed again even when lines are left unread, as with Dave.
    EXPECT_EQ(sim::OpenFileCount(), 0);
  }
  // Looks at what was sent by the end of the last case, where Bob follows the overlong line.
  EXPECT_TRUE(Sent("Bob"));
}

// The file exists but opening it fails with error 5. The program still ends with 0, leaves the
// list empty and writes no message, unlike a failed read, which ends it with a runtime error.
TEST_F(EntryTest, UserListThatDoesNotOpenIsSilentlyEmpty) {
  RemoteCaller();
  sim::SetFile("users.txt", "Alice\r\n");
  sim::SetOpenError("users.txt", 5);
  EXPECT_EQ(sim::RunProgram({"MyDoor", "THANKS", "users.txt"}), 0);
  EXPECT_EQ(AppState.UserLines[0].len, 0);
  EXPECT_TRUE(sim::PlainLines().empty());
}

// One way for the program to end: the files and keys it starts with, its words, and the exit code
// and last plain line expected. An empty lastLine stands for no output at all or an empty last
// line.
struct WayOut {
  const char* name;
  // A plain function pointer, so the lambdas in the table can't capture anything.
  void (*setup)();
  std::vector<std::string> words;
  int code;
  std::string lastLine;
};

// Covers the normal end, help, refused configurations, a missing drop file and read errors. The
// unknown mode word ADOPTX counts as a normal end with code 0; a failed read gives its error
// number, 100, as the exit code.
TEST_F(EntryTest, ExitChainRunsOnceOnEveryWayOut) {
  const WayOut ways[] = {
      {"normal end",
       [] {
         sim::SetFile("vrasko.cfg", Config("LOCAL"));
         sim::PushKeys("\r\r");
       },
       {"MyDoor", "ADOPTX"},
       0,
       ""},
      {"help", [] {}, {"/?"}, 1, "R:/Hx  - Used for passing a hot OS/2 com handle to door"},
      {"configuration value",
       [] { sim::SetFile("vrasko.cfg", Config("BBS")); },
       {"MyDoor"},
       1,
       "Valid types are: LOCAL, DOOR.SYS and DORINFO.DEF."},
      {"missing configuration",
       [] {},
       {"MyDoor"},
       1,
       "HEY! Can't Load \"vrasko.cfg\", which is the Config File!"},
      {"missing drop file",
       [] { sim::SetFile("vrasko.cfg", Config("DOOR.SYS")); },
       {"MyDoor"},
       1,
       "HEY! DOOR.SYS Can't be opened for input!"},
      {"configuration read error",
       [] {
         sim::SetFile("vrasko.cfg", Config("LOCAL"));
         sim::SetReadError("vrasko.cfg", 100);
       },
       {"MyDoor"},
       100,
       "Runtime error 100"},
      {"user list read error",
       [] {
         // The configuration and drop file must be good here, so that the run gets as far as
         // reading the user list.
         RemoteCaller();
         sim::SetFile("users.txt", "Alice\r\n");
         sim::SetReadError("users.txt", 100);
       },
       {"MyDoor", "THANKS", "users.txt"},
       100,
       "Runtime error 100"},
  };
  for (const WayOut& way : ways) {
    // Must come before the case's own setup, which adds its files and keys to a fresh simulator.
    SetUp();
    way.setup();
    EXPECT_EQ(sim::RunProgram(way.words), way.code) << way.name;
    EXPECT_EQ(handlerRuns, 1) << way.name;
    const std::vector<std::string>& lines = sim::PlainLines();
    EXPECT_EQ(lines.empty() ? "" : lines.back(), way.lastLine) << way.name;
  }
}

}  // namespace
