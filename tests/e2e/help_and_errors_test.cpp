// The program's own output before any door starts: the help and the
// configuration errors, with their exact lines and exit codes.
#include <gtest/gtest.h>

#include <string>

#include "e2e/door_run.h"

namespace {

const char* const kHelpLines[] = {
    "         Welkmarra Version 1.0",
    "         ---------------------",
    " ",
    "/?   - This screen ",
    "/B#  - Sets the locked baud rate to #, ex. vrasko.exe /B57600 ",
    "/D?  - Path to where the Drop file is found, ex. vrasko.exe /Dc:\\bbs ",
    "/L   - Local Mode ",
    "/Nx  - x is the node number, ex. glinn.exe /N1 ",
    "/Hx  - Used for passing a hot OS/2 com handle to door",
};

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') {
    s.pop_back();
  }
  return s;
}

TEST(Help, GoesToAPipeExactlyWithExitCodeOneAndNothingElsePresent) {
  ScratchDir dir;  // no configuration, no drop file
  DoorRun run(dir, PipedRun({"/?"}));
  EXPECT_EQ(run.WaitExit(), 1);
  std::string expected;
  for (const char* line : kHelpLines) {
    expected += std::string(line) + "\n";
  }
  EXPECT_EQ(run.StdoutBytes(), expected);
  EXPECT_EQ(run.StderrBytes(), "");
  EXPECT_EQ(run.TerminalBytes(), "");
}

TEST(Help, ClearsATerminalAndShowsTheLinesAtItsTop) {
  ScratchDir dir;
  RunOptions options;
  options.words = {"/?", "ADOPT", "/L"};
  DoorRun run(dir, options);
  EXPECT_EQ(run.WaitExit(), 1);
  EXPECT_EQ(FirstForeignControl(run.TerminalBytes()), "");
  for (int row = 1; row <= 9; ++row) {
    EXPECT_EQ(TrimRight(run.Screen().RowUtf8(row)), TrimRight(kHelpLines[row - 1])) << row;
  }
  const auto modes = run.TerminalModes();
  EXPECT_EQ(modes.c_lflag, run.InitialModes().c_lflag);
}

TEST(ConfigurationErrors, GiveTheirExactLinesAndExitCodeOne) {
  struct Case {
    const char* what;
    bool writeConfig;
    std::vector<std::pair<int, std::string>> lines;
    std::string message;
  } cases[] = {
      {"no configuration file",
       false,
       {},
       "\nHEY! Can't Load \"vrasko.cfg\", which is the Config File!\n"},
      {"unknown drop-file kind",
       true,
       {{3, " door.sys2 "}},
       "The Drop file type you specified, \"DOOR.SYS2\", is not valid!\n"
       "Valid types are: LOCAL, DOOR.SYS and DORINFO.DEF.\n"},
      {"unknown rate",
       true,
       {{4, "1200"}},
       "BPS Rate in config file, \"vrasko.cfg\", is not valid!\n"
       "Valid rates are: 2400, 4800, 9600, 19200, 38400, 57600, and 115200.\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    if (c.writeConfig) {
      dir.WriteConfig(c.lines);
    }
    DoorRun run(dir, PipedRun({"MyDoor", "ADOPT"}));
    EXPECT_EQ(run.WaitExit(), 1) << c.what;
    // Standard output is no terminal: the sysop's lines go to standard error.
    EXPECT_EQ(run.StderrBytes(), c.message) << c.what;
    EXPECT_EQ(run.StdoutBytes(), "") << c.what;
  }
}

TEST(ConfigurationErrors, ReachATerminalOnStandardOutputInTheirColour) {
  ScratchDir dir;
  dir.WriteConfig({{4, "1200"}});
  RunOptions options;
  options.words = {"MyDoor", "ADOPT"};
  options.err = Stream::kPipe;
  DoorRun run(dir, options);
  EXPECT_EQ(run.WaitExit(), 1);
  EXPECT_TRUE(run.Screen().Contains("BPS Rate in config file, \"vrasko.cfg\", is not valid!"));
  EXPECT_EQ(run.StderrBytes(), "");
  EXPECT_NE(run.TerminalBytes().find('\a'), std::string::npos);  // the bell rang there
  bool found = false;
  for (int row = 1; row <= 25 && !found; ++row) {
    if (run.Screen().RowUtf8(row).rfind("BPS", 0) == 0) {
      EXPECT_EQ(run.Screen().CellAt(1, row).fore, 12);  // light red
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

}  // namespace
