// The program's own output before any door starts: the help and the
// configuration errors, with their exact lines and exit codes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "e2e/caller_run.h"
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

// --help and --version as the only word: the Linux program's usage (with the
// options of its own) or version on standard output, exit code 0, and no
// file opened but the program's libraries: strace shows every open, and the
// empty directory would stop a door that read its configuration.
TEST(HelpAndVersion, AnswerOnStandardOutputWithZeroAndOpenNoFile) {
  ASSERT_EQ(access("/usr/bin/strace", X_OK), 0) << "scripts/test.sh installs strace";
  struct Case {
    const char* word;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"--help", {"Usage: vrasko DOORNAME ADOPT", "THANKS", "/S ", "/T ", "/U ", "/A ", "/D"}},
      {"--version", {"vrasko 1."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    ScratchDir dir;
    ScratchDir traceDir;
    const std::string trace = traceDir.Path() + "/opens.log";
    int out[2];
    int err[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    const int nul = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int fds[3] = {nul, out[1], err[1]};
    ProgramProcess process;
    process.StartProgram(
        "/usr/bin/strace", dir.Path(),
        {"-f", "-qq", "-e", "trace=open,openat,creat", "-o", trace, VRASKO_PROGRAM, c.word}, fds,
        -1);
    close(nul);
    close(out[1]);
    close(err[1]);
    std::string stdoutBytes;
    std::string stderrBytes;
    int outFd = out[0];
    int errFd = err[0];
    PumpUntil(
        process, [] { return false; }, 10000,
        [&](int ms) {
          PollReadable({&outFd, &errFd}, ms,
                       [&](int* fd) { Drain(*fd, *fd == outFd ? stdoutBytes : stderrBytes); });
        });
    for (int fd : {outFd, errFd}) {
      if (fd >= 0) {
        close(fd);
      }
    }
    EXPECT_EQ(process.status, 0);
    EXPECT_EQ(stderrBytes, "");
    for (const std::string& text : c.texts) {
      EXPECT_NE(stdoutBytes.find(text), std::string::npos) << text << " in\n" << stdoutBytes;
    }
    ASSERT_FALSE(stdoutBytes.empty());
    EXPECT_EQ(stdoutBytes.back(), '\n');
    // Every path opened is absolute (libraries, the sanitizers' /proc): no
    // file of the working directory, and nothing under it.
    std::istringstream opens(ReadFile(trace));
    std::string line;
    while (std::getline(opens, line)) {
      const size_t quote = line.find('"');
      if (quote != std::string::npos) {
        EXPECT_EQ(line[quote + 1], '/') << line;
        EXPECT_EQ(line.find(dir.Path()), std::string::npos) << line;
      }
    }
  }
}

// Beside other words --help is what any first word is: the door's name.
TEST(HelpAndVersion, BesideOtherWordsIsTheDoorsName) {
  ScratchDir dir;  // no configuration
  DoorRun run(dir, PipedRun({"--help", "ADOPT"}));
  EXPECT_EQ(run.WaitExit(), 1);
  EXPECT_EQ(run.StdoutBytes(), "");
  EXPECT_NE(run.StderrBytes().find("HEY! Can't Load"), std::string::npos) << run.StderrBytes();
}

// The start-up stops, with every line they write for the sysop.
struct StopCase {
  const char* what;
  bool writeConfig;
  std::vector<std::pair<int, std::string>> lines;
  bool writeDoorSys;
  std::string message;
};

const StopCase kStops[] = {
    {"no configuration file",
     false,
     {},
     true,
     "\nHEY! Can't Load \"vrasko.cfg\", which is the Config File!\n"},
    {"unknown drop-file kind",
     true,
     {{3, " door.sys2 "}},
     true,
     "The Drop file type you specified, \"DOOR.SYS2\", is not valid!\n"
     "Valid types are: LOCAL, DOOR.SYS and DORINFO.DEF.\n"},
    {"unknown rate",
     true,
     {{4, "1200"}},
     true,
     "BPS Rate in config file, \"vrasko.cfg\", is not valid!\n"
     "Valid rates are: 2400, 4800, 9600, 19200, 38400, 57600, and 115200.\n"},
    {"no drop file", true, {}, false, "\nHEY! DOOR.SYS Can't be opened for input!\n"},
};

// The stop's files, and the words of a board's start for node 1.
std::vector<std::string> PrepareStop(const ScratchDir& dir, const StopCase& c) {
  if (c.writeConfig) {
    WriteConfig(dir, c.lines);
  }
  dir.Write("node1/keep", "");
  if (c.writeDoorSys) {
    dir.Write("node1/door.sys", droptext::DoorSys());
  }
  return {"MyDoor", "ADOPT", "/D" + dir.Path() + "/node1"};
}

TEST(StartErrors, GiveTheirExactLinesOnStandardErrorAndExitCodeOne) {
  for (const StopCase& c : kStops) {
    ScratchDir dir;
    DoorRun run(dir, PipedRun(PrepareStop(dir, c)));
    EXPECT_EQ(run.WaitExit(), 1) << c.what;
    EXPECT_EQ(run.StderrBytes(), c.message) << c.what;
    EXPECT_EQ(run.StdoutBytes(), "") << c.what;
  }
}

// A board that runs doors on a pseudo-terminal: standard output is the
// caller's line, and the board logs standard error.
TEST(StartErrors, NeverReachTheCallersLineOnlyTheBoardsLog) {
  for (const StopCase& c : kStops) {
    ScratchDir dir;
    CallerRun run(dir, PrepareStop(dir, c), CallerLineKind::kPty);
    EXPECT_EQ(run.WaitExit(), 1) << c.what;
    EXPECT_EQ(run.CallerBytes(), "") << c.what;
    EXPECT_EQ(run.StderrBytes(), c.message) << c.what;
  }
}

// The board's console on standard error: the lines in light red, the bell.
TEST(StartErrors, ReachATerminalOnStandardErrorInLightRedWithTheBell) {
  for (const StopCase& c : kStops) {
    ScratchDir dir;
    CallerRun run(dir, PrepareStop(dir, c), CallerLineKind::kPty, ErrorStream::kTerminal);
    EXPECT_EQ(run.WaitExit(), 1) << c.what;
    EXPECT_EQ(run.CallerBytes(), "") << c.what;
    const std::string& bytes = run.StderrBytes();
    EXPECT_EQ(FirstForeignControl(bytes), "") << c.what;
    EXPECT_NE(bytes.find('\a'), std::string::npos) << c.what;
    SysopView screen(80, 25);
    screen.Feed(bytes);
    std::string message = c.message;
    size_t row = 1;
    for (size_t from = 0, end = 0; (end = message.find('\n', from)) != std::string::npos;
         from = end + 1, ++row) {
      const std::string line = message.substr(from, end - from);
      EXPECT_EQ(TrimRight(screen.RowUtf8(static_cast<int>(row))), line) << c.what;
      if (!line.empty()) {
        EXPECT_EQ(screen.CellAt(1, static_cast<int>(row)).fore, 12) << c.what << ": " << line;
      }
    }
  }
}

// At a terminal the sysop sees them there: a local run's standard error is
// the terminal it runs on.
TEST(StartErrors, ShowOnTheTerminalOfALocalRun) {
  ScratchDir dir;
  WriteConfig(dir, {{4, "1200"}});
  RunOptions options;
  options.words = {"MyDoor", "ADOPT", "/L"};
  DoorRun run(dir, options);
  EXPECT_EQ(run.WaitExit(), 1);
  EXPECT_EQ(FirstForeignControl(run.TerminalBytes()), "");
  EXPECT_NE(run.TerminalBytes().find('\a'), std::string::npos);
  EXPECT_EQ(TrimRight(run.Screen().RowUtf8(1)),
            "BPS Rate in config file, \"vrasko.cfg\", is not valid!");
  EXPECT_EQ(run.Screen().CellAt(1, 1).fore, 12);
  EXPECT_EQ(SameModes(run.TerminalModes(), run.InitialModes()), true);
}

}  // namespace
