// A local run at the sysop's terminal: the page drawn on a pseudo-terminal,
// keys typed there, the terminal's mode as it was found at every end.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>

#include "e2e/door_run.h"
#include "e2e/page_fixture.h"

namespace {

template <size_t N>
std::string Bytes(const char (&s)[N]) {
  return std::string(s, N - 1);  // NUL bytes included
}

class LocalRun : public ::testing::Test {
 protected:
  void SetUp() override { WriteConfig(dir_, {{6, "0"}}); }  // no pause per bar step

  std::unique_ptr<DoorRun> Start(int rows = 25, int cols = 80) {
    RunOptions options;
    options.words = {"MyDoor", "ADOPT", "/L"};
    options.rows = rows;
    options.cols = cols;
    return std::make_unique<DoorRun>(dir_, options);
  }

  // Logs in as Joe Caller and waits for the adopt screen's prompt.
  static void ReachThePrompt(DoorRun& run) {
    ASSERT_TRUE(run.WaitForScreen("Enter your name")) << run.TerminalBytes();
    const auto raw = run.TerminalModes();
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON), 0u);  // keys come one by one, unechoed
    run.Type("Joe Caller\r");
    ASSERT_TRUE(run.WaitForScreen("To continue"));
  }

  ScratchDir dir_;
};

TEST_F(LocalRun, LogsInShowsTheAdoptScreenAndEndsOnEnter) {
  auto run = Start();
  ReachThePrompt(*run);
  const SysopView& screen = run->Screen();
  EXPECT_TRUE(screen.Contains("Adopt the door: MyDoor"));
  EXPECT_TRUE(screen.Contains("This board keeps a door nobody looks after any more."));
  EXPECT_NE(screen.RowUtf8(25).find("Joe Caller"), std::string::npos);
  EXPECT_EQ(screen.CellAt(1, 25).fore, 14);  // the status line, yellow on magenta
  EXPECT_EQ(screen.CellAt(1, 25).back, 5);
  run->Type("\r");
  EXPECT_EQ(run->WaitExit(), 0);
  EXPECT_TRUE(SameModes(run->TerminalModes(), run->InitialModes()));
  EXPECT_EQ(FirstForeignControl(run->TerminalBytes()), "");
  EXPECT_EQ(run->TerminalBytes().find("\x1b[?1049"), std::string::npos);  // no other screen
  // The status line was the view's own: the shell's prompt comes on its row.
  EXPECT_EQ(StatusLineLeft(run->Screen(), 25), "");
}

TEST_F(LocalRun, AltCOpensTheChatAndEscEndsIt) {
  auto run = Start();
  ReachThePrompt(*run);
  run->Type(
      "\x1b"
      "c");  // ALT-C as a terminal sends it
  ASSERT_TRUE(run->WaitForScreen("You are now in CHAT"));
  run->Type("hello");
  ASSERT_TRUE(run->WaitForScreen("hello"));
  run->Type("\x1b");  // a lone ESC
  ASSERT_TRUE(run->WaitForScreen("Chat with ya later"));
  run->Type("\r");
  EXPECT_EQ(run->WaitExit(), 0);
}

// A flood of BEL in the chat rings the sysop's bell at most four times in any
// second. The bound grows with the real length of the flood, so a slow
// machine only loosens it; without the limit every bell of the flood rings.
TEST_F(LocalRun, ABellFloodInTheChatRingsTheSysopsBellAFewTimesASecond) {
  auto run = Start();
  ReachThePrompt(*run);
  run->Type(
      "\x1b"
      "c");
  ASSERT_TRUE(run->WaitForScreen("You are now in CHAT"));
  const size_t before = Occurrences(run->TerminalBytes(), "\a");
  const long long start = NowMs();
  run->Type(std::string(2000, '\a') + "zq");
  ASSERT_TRUE(run->WaitForScreen("zq"));
  const long long seconds = (NowMs() - start) / 1000 + 1;
  const size_t bells = Occurrences(run->TerminalBytes(), "\a") - before;
  EXPECT_GE(bells, 1u);
  EXPECT_LE(bells, static_cast<size_t>(4 * (seconds + 1)));
  run->Type("\x1b");
  ASSERT_TRUE(run->WaitForScreen("Chat with ya later"));
  run->Type("\r");
  EXPECT_EQ(run->WaitExit(), 0);
}

TEST_F(LocalRun, AltHLeavesTheSysopsTerminalInPlace) {
  auto run = Start();
  ReachThePrompt(*run);
  run->Type("\x1bh");  // the hang-up key: in local mode there is no line to drop
  run->Type("\r");
  EXPECT_EQ(run->WaitExit(), 0);  // the Enter after the pause still ends the run
  EXPECT_TRUE(SameModes(run->TerminalModes(), run->InitialModes()));
}

TEST_F(LocalRun, ControlBytesInAConfiguredLineNeverReachTheTerminal) {
  WriteConfig(dir_, {{6, "0"}, {8, Bytes("\x1b]0;title\x07 \x1b[2J A\x01\x9b\0Z")}});
  auto run = Start();
  ReachThePrompt(*run);
  run->Type("\r");
  EXPECT_EQ(run->WaitExit(), 0);
  const std::string& bytes = run->TerminalBytes();
  EXPECT_EQ(FirstForeignControl(bytes), "");
  EXPECT_EQ(bytes.find(std::string("\0", 1)), std::string::npos);
  EXPECT_EQ(Occurrences(bytes, "\x1b[2J"), 1u);  // only the clear when the page was first shown
}

TEST_F(LocalRun, ControlBytesShowAsTheirGlyphs) {
  WriteConfig(dir_, {{6, "0"}, {8, Bytes("A\x01\x9b\0Z")}});
  auto run = Start();
  ReachThePrompt(*run);
  EXPECT_TRUE(run->Screen().Contains("A\xe2\x98\xba\xc2\xa2 Z"));  // A, smiling face, cent, blank
  run->Type("\r");
  EXPECT_EQ(run->WaitExit(), 0);
}

TEST_F(LocalRun, TerminationRequestsEndThroughTheExitWithTheShellsCodes) {
  struct Case {
    int sig;
    int code;
  } cases[] = {{SIGTERM, 143}, {SIGINT, 130}};
  for (const Case& c : cases) {
    auto run = Start();
    ASSERT_TRUE(run->WaitForScreen("Enter your name"));
    run->Signal(c.sig);
    EXPECT_EQ(run->WaitExit(), c.code);
    EXPECT_TRUE(SameModes(run->TerminalModes(), run->InitialModes()));
  }
}

TEST_F(LocalRun, CtrlCAtTheTerminalEndsTheDoor) {
  auto run = Start();
  ReachThePrompt(*run);
  run->Type("\x03");
  EXPECT_EQ(run->WaitExit(), 130);
  EXPECT_TRUE(SameModes(run->TerminalModes(), run->InitialModes()));
}

TEST_F(LocalRun, ASmallTerminalShowsTheStatusLineOnItsLastRow) {
  auto run = Start(24, 60);
  ReachThePrompt(*run);
  EXPECT_NE(run->Screen().RowUtf8(24).find("Node #1"), std::string::npos);
  EXPECT_NE(run->Screen().RowUtf8(24).find("Joe Caller"), std::string::npos);
  run->Type("\r");
  EXPECT_EQ(run->WaitExit(), 0);
}

// 20 rows: the rows down to the prompt's (5-23) above the status line; 60
// columns: their left part.
TEST_F(LocalRun, ASmallTerminalKeepsTheCursorsRowInSightAndShowsTheLeftColumns) {
  PageFixture page;
  ASSERT_TRUE(LoadPageFixture(std::string(VRASKO_FIXTURES) + "/pages/adopt.page", &page));
  auto run = Start(20, 60);
  ReachThePrompt(*run);
  std::string difference;
  EXPECT_TRUE(run->WaitUntil(
      [&] {
        difference = PageDifference(page, run->Screen(), 5, 20, 60);
        return difference.empty();
      },
      5000))
      << difference;
  EXPECT_NE(run->Screen().RowUtf8(20).find("Joe Caller"), std::string::npos);
  EXPECT_EQ(FirstForeignControl(run->TerminalBytes()), "");
  run->Type("\r");
  EXPECT_EQ(run->WaitExit(), 0);
  EXPECT_EQ(StatusLineLeft(run->Screen(), 20), "");
}

TEST_F(LocalRun, ASizeChangeIsFollowedByAWholeNewPicture) {
  auto run = Start();
  ReachThePrompt(*run);
  run->Resize(24, 80);
  ASSERT_TRUE(run->WaitUntil(
      [&] { return run->Screen().RowUtf8(24).find("Joe Caller") != std::string::npos; }, 5000))
      << run->Screen().RowUtf8(24);
  EXPECT_TRUE(run->Screen().Contains("Adopt the door: MyDoor"));
  run->Type("\r");
  EXPECT_EQ(run->WaitExit(), 0);
}

TEST_F(LocalRun, ATerminalThatGoesAwayEndsTheRun) {
  auto run = Start();
  ReachThePrompt(*run);
  run->CloseTerminal();
  EXPECT_EQ(run->WaitExit(), 129);
}

TEST_F(LocalRun, KeysFromAPipeAreTakenAsTyped) {
  RunOptions options;
  options.words = {"MyDoor", "ADOPT", "/L"};
  options.in = Stream::kPipe;
  DoorRun run(dir_, options);
  ASSERT_TRUE(run.WaitForScreen("Enter your name"));
  run.SendStdin("Pia Pipe\n");
  ASSERT_TRUE(run.WaitForScreen("To continue"));
  EXPECT_NE(run.Screen().RowUtf8(25).find("Pia Pipe"), std::string::npos);
  run.SendStdin("\n");
  EXPECT_EQ(run.WaitExit(), 0);
}

}  // namespace

namespace {

// The whole page at the key prompt, cell by cell, as the screens' own
// expected pages say, for every run they describe.
TEST(LocalPages, TheSysopsTerminalShowsTheExpectedPageAtThePrompt) {
  const std::string pages = std::string(VRASKO_FIXTURES) + "/pages/";
  const std::string users = ReadFile(std::string(VRASKO_EXAMPLES) + "/users.txt");
  struct Case {
    const char* page;
    std::vector<std::string> words;
    std::vector<std::pair<int, std::string>> config;
    std::string userList;  // users.txt when not empty
  } cases[] = {
      {"adopt.page", {"MyDoor", "ADOPT", "/L"}, {{6, "0"}}, ""},
      {"thanks_three_users.page", {"MyDoor", "THANKS", "users.txt", "/L"}, {}, users},
      {"thanks_one_user.page",
       {"MyDoor", "THANKS", "users.txt", "/L"},
       {},
       ReadFile(pages + "users_one.txt")},
      {"thanks_no_user_file.page", {"MyDoor", "THANKS", "users.txt", "/L"}, {}, ""},
      {"command_line_error.page", {}, {{3, "LOCAL"}}, ""},
  };
  for (const Case& c : cases) {
    PageFixture page;
    ASSERT_TRUE(LoadPageFixture(pages + c.page, &page)) << c.page;
    ScratchDir dir;
    WriteConfig(dir, c.config);
    if (!c.userList.empty()) {
      dir.Write("users.txt", c.userList);
    }
    RunOptions options;
    options.words = c.words;
    DoorRun run(dir, options);
    ASSERT_TRUE(run.WaitForScreen("Enter your name")) << c.page;
    run.Type("\r");  // the configured name
    std::string difference;
    const bool shown = run.WaitUntil(
        [&] {
          difference = PageDifference(page, run.Screen());
          return difference.empty();
        },
        5000);
    EXPECT_TRUE(shown) << c.page << ": " << difference;
    run.Type("\r");
    EXPECT_EQ(run.WaitExit(), 0) << c.page;
  }
}

}  // namespace
