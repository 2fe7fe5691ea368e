// Remote runs of the built program: the caller on a socket pair or a
// pseudo-terminal, as boards hand the door its caller.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "e2e/caller_run.h"
#include "e2e/door_run.h"
#include "e2e/page_fixture.h"
#include "oracle/vterm_screen.h"

namespace {

const std::string kDoorSys = droptext::DoorSys();
// The same caller with no minutes left: the run ends as it starts.
const std::string kNoMinutesDoorSys = droptext::DoorSys({{19, "0"}});

const std::string kFinalBytes = "\x1b[2J\x1b[H\x1b[0m";

std::string RandomBytes(size_t n) {
  std::mt19937 gen(20260401);
  std::string bytes(n, '\0');
  for (char& b : bytes) {
    b = static_cast<char>(gen() & 0xFF);
  }
  return bytes;
}

class RemoteCaller : public ::testing::TestWithParam<CallerLineKind> {
 protected:
  void SetUp() override {
    WriteConfig(dir_, {{6, "0"}});
    dir_.Write("node1/door.sys", kDoorSys);
  }
  std::vector<std::string> Words() const {
    return {"MyDoor", "ADOPT", "/D" + dir_.Path() + "/node1"};
  }

  ScratchDir dir_;
};

TEST_P(RemoteCaller, GetsTheWholeAdoptScreenAndItsKeyEndsTheRun) {
  CallerRun run(dir_, Words(), GetParam());
  ASSERT_TRUE(run.WaitForCaller("To continue")) << run.StderrBytes();
  CallerScreen screen;
  screen.Feed(run.CallerBytes());
  EXPECT_EQ(CallerPageDifference(AdoptPage(), screen), "");

  run.Send("\r");
  EXPECT_EQ(run.WaitExit(), 0) << run.StderrBytes();
  const std::string& bytes = run.CallerBytes();
  ASSERT_GE(bytes.size(), kFinalBytes.size());
  EXPECT_EQ(bytes.substr(bytes.size() - kFinalBytes.size()), kFinalBytes);
  EXPECT_EQ(bytes.find("Joe Caller"), std::string::npos);  // the status line is the sysop's
  if (GetParam() == CallerLineKind::kPty) {
    const struct termios after = run.LineModes();
    EXPECT_EQ(after.c_lflag, run.InitialModes().c_lflag);
    EXPECT_EQ(after.c_iflag, run.InitialModes().c_iflag);
    EXPECT_EQ(after.c_oflag, run.InitialModes().c_oflag);
    EXPECT_EQ(after.c_cflag, run.InitialModes().c_cflag);
  }
}

TEST_P(RemoteCaller, AFloodOfRandomBytesNeverBreaksTheDoor) {
  WriteConfig(dir_, {{6, "10"}});  // a bar of about a second to flood
  CallerRun run(dir_, Words(), GetParam());
  ASSERT_TRUE(run.WaitForCaller("Waiting: ")) << run.StderrBytes();
  run.Send(RandomBytes(1 << 20));  // through the bar and into the prompt
  EXPECT_EQ(run.WaitExit(), 0) << run.StderrBytes();
  const std::string& bytes = run.CallerBytes();
  EXPECT_NE(bytes.find("To continue"), std::string::npos);
  ASSERT_GE(bytes.size(), kFinalBytes.size());
  EXPECT_EQ(bytes.substr(bytes.size() - kFinalBytes.size()), kFinalBytes);
  for (const char* localOnly : {"Joe Caller", "Time Left", "Hung up", "Runtime error"}) {
    EXPECT_EQ(bytes.find(localOnly), std::string::npos) << localOnly;
  }
  EXPECT_EQ(run.StderrBytes(), "");
}

INSTANTIATE_TEST_SUITE_P(Lines, RemoteCaller,
                         ::testing::Values(CallerLineKind::kSocket, CallerLineKind::kPty),
                         [](const auto& param) {
                           return param.param == CallerLineKind::kSocket ? "Socket" : "Pty";
                         });

// ---- an xterm-class caller with the board's banner still on the screen

struct ScreenCase {
  const char* name;
  std::vector<std::string> words;  // before the /D word
  const char* page;
};

// Such terminals do not home the cursor on a clear: every screen must still
// stand exactly where its page says, whatever the board left on the screen.
TEST(RemoteXtermCaller, SeesEveryScreenAsItsPageBelowABoardsBanner) {
  const std::string banner = "Welcome to the board\r\nNode 1\r\nStarting the door...\r\n";
  const ScreenCase cases[] = {
      {"adopt", {"MyDoor", "ADOPT"}, "adopt.page"},
      {"thanks", {"MyDoor", "THANKS", "users.txt"}, "thanks_three_users.page"},
      {"error", {"MyDoor", "NOPE"}, "command_line_error.page"},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteConfig(dir, {{6, "0"}});
    dir.Write("node1/door.sys", kDoorSys);
    dir.Write("users.txt", ReadFile(std::string(VRASKO_EXAMPLES) + "/users.txt"));
    std::vector<std::string> words = c.words;
    words.push_back("/D" + dir.Path() + "/node1");
    CallerRun run(dir, words, CallerLineKind::kPty);
    ASSERT_TRUE(run.WaitForCaller("To continue")) << run.StderrBytes();
    CallerScreen screen(80, 25, CallerTerminal::kXterm);
    screen.Feed(banner);
    ASSERT_EQ(screen.CursorRow(), 4);
    screen.Feed(run.CallerBytes());
    PageFixture page;
    ASSERT_TRUE(LoadPageFixture(std::string(VRASKO_FIXTURES) + "/pages/" + c.page, &page));
    EXPECT_EQ(CallerPageDifference(page, screen), "");
    run.Send("\r");
    EXPECT_EQ(run.WaitExit(), 0) << run.StderrBytes();
  }
}

// ---- hang-ups during the bar

enum class HangUp { kCallerClosesSocket, kCallerShutsSocket, kBoardClosesPty };

class RemoteHangUp : public ::testing::TestWithParam<HangUp> {};

TEST_P(RemoteHangUp, EndsTheDoorAtOnceWithTheSysopsLineOnly) {
  ScratchDir dir;
  WriteConfig(dir, {{6, "100"}});  // ten seconds of bar
  dir.Write("node1/door.sys", kDoorSys);
  const HangUp how = GetParam();
  CallerRun run(dir, {"MyDoor", "ADOPT", "/D" + dir.Path() + "/node1"},
                how == HangUp::kBoardClosesPty ? CallerLineKind::kPty : CallerLineKind::kSocket);
  ASSERT_TRUE(run.WaitForCaller("Waiting: ")) << run.StderrBytes();
  if (how == HangUp::kCallerShutsSocket) {
    run.StopSending();  // the caller still reads: nothing more may come
  } else {
    run.HangUp();
  }
  EXPECT_EQ(run.WaitExit(4000), 0);  // well before the bar's end
  EXPECT_NE(run.StderrBytes().find("User Hung up!  Returning to BBS!"), std::string::npos)
      << run.StderrBytes();
  const std::string& bytes = run.CallerBytes();
  EXPECT_EQ(bytes.find("To continue"), std::string::npos);
  EXPECT_EQ(bytes.find("Hung up"), std::string::npos);
  EXPECT_EQ(bytes.find("\x1b[0m"), std::string::npos);  // no reset for a caller who left
}

INSTANTIATE_TEST_SUITE_P(Ways, RemoteHangUp,
                         ::testing::Values(HangUp::kCallerClosesSocket, HangUp::kCallerShutsSocket,
                                           HangUp::kBoardClosesPty),
                         [](const auto& param) {
                           switch (param.param) {
                             case HangUp::kCallerClosesSocket:
                               return "CallerClosesSocket";
                             case HangUp::kCallerShutsSocket:
                               return "CallerShutsSocket";
                             default:
                               return "BoardClosesPty";
                           }
                         });

// ---- every end at a board without a view: its line in the board's log

struct EndCase {
  const char* name;
  std::string doorSys;
  bool idle;    // the caller answers nothing: the clock runs fast to the limit
  bool hangUp;  // the board closes the line at the prompt
  std::string line;
};

TEST(RemoteEnds, EveryEndLineReachesStandardErrorOnATerminalLine) {
  const EndCase cases[] = {
      {"hang-up", kDoorSys, false, true, "User Hung up!  Returning to BBS!"},
      {"time up", kNoMinutesDoorSys, false, false, "You ran out of time!"},
      {"inactivity", kDoorSys, true, false, "No activity in 5 minutes - quitting!"},
  };
  const std::vector<std::string> fastClock = FastClock(100);
  ASSERT_FALSE(fastClock.empty()) << "libfaketime is missing: scripts/install-deps.sh faketime";
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteConfig(dir, {{6, "0"}});
    dir.Write("node1/door.sys", c.doorSys);
    CallerRun run(dir, {"MyDoor", "ADOPT", "/D" + dir.Path() + "/node1"}, CallerLineKind::kPty,
                  ErrorStream::kPipe, c.idle ? fastClock : std::vector<std::string>{});
    if (c.hangUp) {
      ASSERT_TRUE(run.WaitForCaller("To continue")) << run.StderrBytes();
      run.HangUp();
    }
    EXPECT_EQ(run.WaitExit(20000), 0);
    EXPECT_EQ(run.StderrBytes(), c.line + "\n");
    // Only the inactivity line is the caller's too.
    const std::string& bytes = run.CallerBytes();
    EXPECT_EQ(bytes.find("Hung up"), std::string::npos);
    EXPECT_EQ(bytes.find("ran out of time"), std::string::npos);
    EXPECT_EQ(bytes.find("No activity in ") != std::string::npos, c.idle);
  }
}

// One descriptor for all three: once the run is known to be remote, no line
// meant for the sysop reaches the caller.
TEST(RemoteEnds, AStandardErrorThatIsTheCallersLineGetsNoSysopLine) {
  ScratchDir dir;
  WriteConfig(dir, {{6, "0"}});
  dir.Write("node1/door.sys", kNoMinutesDoorSys);
  CallerRun run(dir, {"MyDoor", "ADOPT", "/D" + dir.Path() + "/node1"}, CallerLineKind::kPty,
                ErrorStream::kCallersLine);
  EXPECT_EQ(run.WaitExit(), 0);
  EXPECT_EQ(run.CallerBytes().find("ran out of time"), std::string::npos) << run.CallerBytes();
  EXPECT_EQ(run.CallerBytes().find('\a'), std::string::npos);
}

// ---- drop files and a missing line

struct DropCase {
  const char* name;
  const char* kind;  // configuration line 3
  const char* file;
  std::string bytes;
};

TEST(RemoteStart, FindsALowerCaseDropFileInALinuxDirectory) {
  const DropCase cases[] = {
      {"DOOR.SYS", "DOOR.SYS", "door.sys", kDoorSys},
      {"DORINFO1.DEF", "DORINFO.DEF", "dorinfo1.def", droptext::Dorinfo()},
  };
  for (const DropCase& c : cases) {
    ScratchDir dir;
    WriteConfig(dir, {{3, c.kind}, {6, "0"}});
    dir.Write(std::string("Node1/") + c.file, c.bytes);
    CallerRun run(dir, {"MyDoor", "ADOPT", "/D" + dir.Path() + "/Node1", "/N1"},
                  CallerLineKind::kSocket);
    ASSERT_TRUE(run.WaitForCaller("To continue")) << c.name << ": " << run.StderrBytes();
    run.Send("\r");
    EXPECT_EQ(run.WaitExit(), 0) << c.name;
  }
}

TEST(RemoteStart, WithStandardInputOnDevNullThereIsNoDriver) {
  ScratchDir dir;
  WriteConfig(dir, {{6, "0"}});
  dir.Write("DOOR.SYS", kDoorSys);
  DoorRun run(dir, PipedRun({"MyDoor", "ADOPT"}));
  EXPECT_EQ(run.WaitExit(), 1);
  EXPECT_NE(run.StderrBytes().find("You need a FOSSIL DRIVER to run this DOOR!"), std::string::npos)
      << run.StderrBytes();
  EXPECT_EQ(run.StdoutBytes(), "");
}

// A board may start the door with standard descriptors closed. A missing
// input or output is no line, whatever the door opens for itself; a missing
// standard error only silences the sysop's lines.
TEST(RemoteStart, ClosedStandardDescriptorsAreAMissingLineNeverTheDoorsOwn) {
  const std::string kNoDriver = "You need a FOSSIL DRIVER to run this DOOR!";
  struct Case {
    const char* name;
    std::vector<int> closed;
    bool lineThere;
  };
  const Case cases[] = {
      {"input", {0}, false},
      {"output", {1}, false},
      {"input and output", {0, 1}, false},
      {"input and error", {0, 2}, false},
      {"error", {2}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteConfig(dir, {{6, "0"}});
    dir.Write("node1/door.sys", kDoorSys);
    CallerRun run(dir, {"MyDoor", "ADOPT", "/D" + dir.Path() + "/node1"}, CallerLineKind::kSocket,
                  ErrorStream::kPipe, {}, c.closed);
    if (c.lineThere) {
      ASSERT_TRUE(run.WaitForCaller("To continue"));
      run.Send("\r");
      EXPECT_EQ(run.WaitExit(), 0);
    } else {
      EXPECT_EQ(run.WaitExit(), 1) << run.CallerBytes();
      EXPECT_EQ(run.CallerBytes().find("To continue"), std::string::npos);
    }
    const bool stderrOpen = std::find(c.closed.begin(), c.closed.end(), 2) == c.closed.end();
    EXPECT_EQ(run.StderrBytes().find(kNoDriver) != std::string::npos, !c.lineThere && stderrOpen)
        << run.StderrBytes();
    EXPECT_EQ(run.CallerBytes().find("FOSSIL"), std::string::npos);
  }
}

// ---- keyboard signals from a terminal line

// The line's own settings come back while the door is still the terminal's
// foreground process: a caller typing ^C, ^\ and ^Z through the end must
// never decide the exit code. Whether the door ignored them by then is read
// from the ended process itself, so no run depends on the moment a key came.
TEST(RemotePtyCaller, KeyboardSignalsThroughTheEndNeverDecideHowTheDoorEnds) {
  constexpr unsigned long long kKeyboardSignals =
      (1ull << (SIGINT - 1)) | (1ull << (SIGQUIT - 1)) | (1ull << (SIGTSTP - 1));
  const std::string flood = std::string(64, '\x03') + std::string(64, '\x1c') + "\x1a";
  for (int i = 0; i < 25; ++i) {
    SCOPED_TRACE(i);
    ScratchDir dir;
    WriteConfig(dir, {{6, "0"}});
    dir.Write("node1/door.sys", kDoorSys);
    CallerRun run(dir, {"MyDoor", "ADOPT", "/D" + dir.Path() + "/node1"}, CallerLineKind::kPty);
    ASSERT_TRUE(run.WaitForCaller("To continue")) << run.StderrBytes();
    run.FloodUntilEnd(flood);  // the first ^C is the key that ends the door
    EXPECT_EQ(run.IgnoredAtEnd() & kKeyboardSignals, kKeyboardSignals);
    ASSERT_EQ(run.WaitExit(), 0) << run.StderrBytes();
  }
}

}  // namespace
