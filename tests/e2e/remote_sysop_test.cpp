// A remote run and the sysop's terminal: the door started by a board takes
// over no console, unless the sysop asked for the view with /S.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "e2e/door_run.h"

namespace {

class RemoteRun : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteConfig(dir_, {{6, "0"}});
    dir_.Write("node1/door.sys", droptext::DoorSys());
  }

  // The board's way: the caller on standard input and output, standard error
  // to a log, the pseudo-terminal only the controlling terminal.
  RunOptions Options(bool sysopView) const {
    RunOptions options;
    options.words = {"MyDoor", "ADOPT", "/D" + dir_.Path() + "/node1"};
    if (sysopView) {
      options.words.push_back("/S");
    }
    options.in = Stream::kCaller;
    options.out = Stream::kCaller;
    options.err = Stream::kPipe;
    return options;
  }

  ScratchDir dir_;
};

TEST_F(RemoteRun, WithoutTheSysopViewNeverWritesToItsControllingTerminal) {
  DoorRun run(dir_, Options(false));
  ASSERT_TRUE(run.WaitForCaller("To continue")) << run.StderrBytes();
  run.SendCaller("\r");
  EXPECT_EQ(run.WaitExit(), 0);
  EXPECT_EQ(run.TerminalBytes(), "");
  const struct termios after = run.TerminalModes();
  EXPECT_EQ(std::memcmp(&after, &run.InitialModes(), sizeof after), 0);
}

TEST_F(RemoteRun, TheSysopViewShowsThePageAndTakesTheSysopsKeys) {
  DoorRun run(dir_, Options(true));
  ASSERT_TRUE(run.WaitForCaller("To continue")) << run.StderrBytes();
  ASSERT_TRUE(run.WaitForScreen("Adopt the door: MyDoor"));
  EXPECT_NE(run.Screen().RowUtf8(25).find("Joe Caller"), std::string::npos);
  EXPECT_NE(run.Screen().RowUtf8(25).find("Time Left: 45 mins"), std::string::npos);
  run.Type(
      "\x1b"
      "c");
  ASSERT_TRUE(run.WaitForCaller("CHAT"));
  ASSERT_TRUE(run.WaitForScreen("You are now in CHAT"));
  run.Type("\x1b");
  ASSERT_TRUE(run.WaitForScreen("Chat with ya later"));
  run.SendCaller("\r");
  EXPECT_EQ(run.WaitExit(), 0);
  EXPECT_EQ(FirstForeignControl(run.TerminalBytes()), "");
  const struct termios after = run.TerminalModes();
  EXPECT_EQ(after.c_lflag, run.InitialModes().c_lflag);
  EXPECT_EQ(after.c_iflag, run.InitialModes().c_iflag);
}

TEST_F(RemoteRun, TheSysopViewGoingAwayLeavesTheCallerServed) {
  DoorRun run(dir_, Options(true));
  ASSERT_TRUE(run.WaitForScreen("Adopt the door: MyDoor"));
  run.CloseTerminal();
  ASSERT_TRUE(run.WaitForCaller("To continue")) << run.StderrBytes();
  const size_t before = run.CallerBytes().size();
  run.SendCaller("\r");
  EXPECT_EQ(run.WaitExit(), 0);
  EXPECT_GT(run.CallerBytes().size(), before);  // the final clear reached the caller
  EXPECT_EQ(run.StderrBytes().find("Hung up"), std::string::npos);
}

TEST_F(RemoteRun, AltHAtTheSysopViewHangsUpTheCaller) {
  DoorRun run(dir_, Options(true));
  ASSERT_TRUE(run.WaitForCaller("To continue")) << run.StderrBytes();
  ASSERT_TRUE(run.WaitForScreen("Time Left: 45 mins"));
  run.Type(
      "\x1b"
      "h");
  // The door closed its side of the line itself: the caller never hung up,
  // yet the carrier is gone, so the exit sends the caller nothing more.
  EXPECT_EQ(run.WaitExit(), 0);
  // The last page stays, without the view's status line.
  EXPECT_TRUE(run.Screen().Contains("User Hung up!  Returning to BBS!"));
  EXPECT_TRUE(run.Screen().Contains("Adopt the door: MyDoor"));
  EXPECT_EQ(StatusLineLeft(run.Screen(), 25), "");
  EXPECT_EQ(run.CallerBytes().find("\x1b[0m", run.CallerBytes().rfind("To continue")),
            std::string::npos);
  const struct termios after = run.TerminalModes();
  EXPECT_EQ(after.c_lflag, run.InitialModes().c_lflag);
}

}  // namespace
