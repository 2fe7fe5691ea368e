// Faults on the caller's line of the built program: hang-ups at every stage
// of a run, a caller who stops reading, and requests to end from outside at
// any moment. Every run must end, through the exit handler once, with the
// sysop's terminal as it was found.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/fault_tools.h"

namespace {

const std::string kHungUpLine = "User Hung up!  Returning to BBS!\n";
const std::string kReset = "\x1b[0m";
const std::string kPrompt = "To continue";

constexpr int kWorkers = 3;

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A board's node: the configuration without bar pauses and a DOOR.SYS for a
// caller on COM1 at 19200 with ANSI.
class Node {
 public:
  Node() {
    WriteConfig(dir_, {{6, "0"}});
    dir_.Write("node1/door.sys", droptext::DoorSys());
  }
  LineRunOptions Options(CallerLineKind line, bool sysopView = false) const {
    LineRunOptions options;
    options.words = {"MyDoor", "ADOPT", "/D" + dir_.Path() + "/node1"};
    options.line = line;
    if (line == CallerLineKind::kSocket) {
      options.sendBuffer = kTinySendBuffer;
      options.sysopTerminal = sysopView;
      if (sysopView) {
        options.words.push_back("/S");
      }
    }
    return options;
  }
  const ScratchDir& Dir() const { return dir_; }

  // The bytes a caller gets up to the key prompt.
  size_t StreamToPrompt(CallerLineKind line) const {
    LineRun run(dir_, Options(line));
    EXPECT_TRUE(run.WaitForCaller(kPrompt)) << run.StderrBytes();
    const size_t total = run.CallerBytes().find(kPrompt) + kPrompt.size();
    run.SendCaller("\r");
    EXPECT_EQ(run.WaitExit(), 0);
    return total;
  }

 private:
  ScratchDir dir_;
};

const char* LineName(const ::testing::TestParamInfo<CallerLineKind>& info) {
  return info.param == CallerLineKind::kSocket ? "Socket" : "Pty";
}

// What one run in a pool saw, for the report after all have ended.
struct Outcome {
  size_t at = 0;
  bool reached = false;
  int code = -2;
  std::string stderrBytes;
  size_t resets = 0;
  bool endsWithReset = false;
  bool sysopModesKept = true;
  bool lineModesKept = true;
  std::string terminalFault;
};

std::string Describe(const Outcome& o) {
  std::ostringstream out;
  out << "at byte " << o.at << (o.reached ? "" : " (not reached)") << ": exit " << o.code
      << ", stderr \"" << o.stderrBytes << "\", " << o.resets << " resets";
  return out.str();
}

// ---- the caller hangs up

class CallerHangsUp : public ::testing::TestWithParam<CallerLineKind> {};

// The caller reads up to each of 101 evenly spread bytes of the stream and
// hangs up there: the door is caught starting, drawing, filling the bar and
// waiting at the prompt, with its output half written.
TEST_P(CallerHangsUp, AtAnyByteOfTheAdoptRunTheDoorEndsWithTheSysopsLine) {
  const Node node;
  const size_t total = node.StreamToPrompt(GetParam());
  ASSERT_GT(total, 1000u);
  constexpr size_t kPoints = 101;
  std::vector<Outcome> outcomes(kPoints);
  RunPool(kPoints, kWorkers, [&](size_t i) {
    Outcome& o = outcomes[i];
    // From the first byte on: the program then runs, its handlers set.
    o.at = 1 + i * (total - 1) / (kPoints - 1);
    LineRun run(node.Dir(), node.Options(GetParam()));
    o.reached = run.ReadCaller(o.at);
    run.HangUp();
    o.code = run.WaitExit(5000);
    o.stderrBytes = run.StderrBytes();
    o.resets = Occurrences(run.CallerBytes(), kReset);
  });
  for (const Outcome& o : outcomes) {
    EXPECT_TRUE(o.reached && o.code == 0 && o.stderrBytes == kHungUpLine && o.resets == 0)
        << Describe(o);
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, CallerHangsUp,
                         ::testing::Values(CallerLineKind::kSocket, CallerLineKind::kPty),
                         LineName);

TEST(CallerHangsUpInChat, TheChatEndsWithTheDoorAndTheSysopsTerminalIsGivenBack) {
  const Node node;
  LineRun run(node.Dir(), node.Options(CallerLineKind::kSocket, true));
  ASSERT_TRUE(run.WaitForCaller(kPrompt)) << run.StderrBytes();
  run.TypeSysop(
      "\x1b"
      "c");  // ALT-C
  ASSERT_TRUE(run.WaitForCaller("You are now in CHAT"));
  run.SendCaller("hello sysop");
  ASSERT_TRUE(run.WaitForSysop("hello sysop"));
  run.TypeSysop("hi");
  ASSERT_TRUE(run.WaitForCaller("hi"));
  run.HangUp();
  EXPECT_EQ(run.WaitExit(5000), 0);
  // With the sysop's view the line is shown there, not on standard error.
  EXPECT_TRUE(run.Sysop().Contains("User Hung up!  Returning to BBS!")) << run.SysopBytes();
  EXPECT_EQ(run.StderrBytes(), "");
  EXPECT_TRUE(SameModes(run.SysopModes(), run.SysopInitialModes()));
  EXPECT_EQ(TerminalFault(run.SysopBytes()), "");
}

// ---- the caller stops reading

// The line fills up and the door waits for room; then the caller hangs up.
TEST(CallerStopsReading, AndThenHangsUpTheWaitingDoorEnds) {
  const Node node;
  LineRun run(node.Dir(), node.Options(CallerLineKind::kSocket));
  ASSERT_TRUE(run.ReadCaller(100)) << run.StderrBytes();
  ASSERT_TRUE(run.StopReadingUntilFull(300, 5000));
  run.HangUp();
  EXPECT_EQ(run.WaitExit(5000), 0);
  EXPECT_EQ(run.StderrBytes(), kHungUpLine);
  EXPECT_EQ(run.CallerBytes().find(kPrompt), std::string::npos);  // it was held mid-screen
}

// Requests to end while the door waits for room on a line nobody reads: the
// door gives the output up and ends at once through its exit.
TEST(CallerStopsReading, ARequestToEndEndsTheWaitingDoorPromptly) {
  struct Case {
    int sig;
    int code;
  } cases[] = {{SIGTERM, 143}, {SIGINT, 130}};
  const Node node;
  for (const Case& c : cases) {
    LineRun run(node.Dir(), node.Options(CallerLineKind::kSocket, true));
    ASSERT_TRUE(run.ReadCaller(100)) << run.StderrBytes();
    ASSERT_TRUE(run.StopReadingUntilFull(300, 5000));
    run.Signal(c.sig);
    // The line's own limit is five minutes; the door must not wait for it.
    EXPECT_EQ(run.WaitExit(5000), c.code) << c.sig;
    EXPECT_TRUE(SameModes(run.SysopModes(), run.SysopInitialModes())) << c.sig;
    EXPECT_EQ(run.StderrBytes(), "") << c.sig;
  }
}

// ---- the sysop while the caller's line is backed up

// A run with the sysop's view (/S) beside a caller on line, whose output the
// door cannot get rid of when the caller stops reading.
LineRunOptions WithView(const Node& node, CallerLineKind line) {
  LineRunOptions options = node.Options(line);
  options.sysopTerminal = true;
  options.sendBuffer = kTinySendBuffer;
  options.words.push_back("/S");
  return options;
}

const std::string kAltH = "\x1bh";

// ALT-H on the view: within a second the door has ended with exit code 0
// and the hang-up line on the view.
void ExpectAltHEndsTheDoorAtOnce(LineRun& run) {
  run.TypeSysop(kAltH);
  const long long start = NowMs();
  EXPECT_TRUE(run.Ended(1000));
  const long long tookMs = NowMs() - start;
  EXPECT_EQ(run.WaitExit(), 0);
  EXPECT_LE(tookMs, 1000);
  EXPECT_TRUE(run.Sysop().Contains("User Hung up!  Returning to BBS!"));
}

class SysopWhileOutputWaits : public ::testing::TestWithParam<CallerLineKind> {};

// The caller stops reading mid-page and the door's output backs up: the view
// still follows a resize, and ALT-H ends the door at once with the hang-up
// line and exit code 0, dropping what the caller has not taken.
TEST_P(SysopWhileOutputWaits, TheViewKeepsUpAndAltHEndsTheDoorAtOnce) {
  const Node node;
  LineRun run(node.Dir(), WithView(node, GetParam()));
  ASSERT_TRUE(run.ReadCaller(100)) << run.StderrBytes();
  ASSERT_TRUE(run.StopReadingUntilFull(300, 5000));
  const size_t drawn = run.SysopBytes().size();
  run.ResizeSysop(24, 80);
  EXPECT_TRUE(run.WaitForSysopBytes("\x1b[2J", drawn, 2000));  // repainted for the new size
  ExpectAltHEndsTheDoorAtOnce(run);
  EXPECT_EQ(run.CallerBytes().find(kPrompt), std::string::npos);
}

// The caller stopped reading at the key prompt: ALT-H ends the door at
// once, not after the spinner's bytes have drained.
TEST_P(SysopWhileOutputWaits, AltHAtTheKeyPromptEndsTheDoorAtOnce) {
  const Node node;
  LineRun run(node.Dir(), WithView(node, GetParam()));
  ASSERT_TRUE(run.WaitForCaller(kPrompt)) << run.StderrBytes();
  run.StopReadingUntilFull(300, 1000);  // the spinner fills the line only slowly
  ExpectAltHEndsTheDoorAtOnce(run);
}

INSTANTIATE_TEST_SUITE_P(Lines, SysopWhileOutputWaits,
                         ::testing::Values(CallerLineKind::kSocket, CallerLineKind::kPty),
                         LineName);

// ---- every end gives the line and the sysop's terminal back

struct EndCase {
  const char* name;
  int sig;     // 0: the caller's key ends the door
  bool twice;  // a second request while the door ends (output backed up)
  int code;
};

class EveryEnd : public ::testing::TestWithParam<CallerLineKind> {};

// Normal end, crashes and stops from outside, and a second request to end
// while the door waits for its end's output: the line's terminal settings
// and file status flags, and the sysop's terminal, are as they were found.
TEST_P(EveryEnd, GivesTheLineAndTheSysopsTerminalBackAsFound) {
  const EndCase cases[] = {
      {"normal", 0, false, 0},
      {"SIGSEGV", SIGSEGV, false, 128 + SIGSEGV},
      {"SIGABRT", SIGABRT, false, 128 + SIGABRT},
      {"SIGQUIT", SIGQUIT, false, 128 + SIGQUIT},
      {"second SIGTERM", SIGTERM, true, 128 + SIGTERM},
      {"second SIGINT", SIGINT, true, 128 + SIGINT},
  };
  const Node node;
  for (const EndCase& c : cases) {
    LineRunOptions options = WithView(node, GetParam());
    options.socketFlags = O_NONBLOCK;
    LineRun run(node.Dir(), options);
    if (c.twice) {
      ASSERT_TRUE(run.ReadCaller(100)) << c.name << run.StderrBytes();
      ASSERT_TRUE(run.StopReadingUntilFull(300, 5000)) << c.name;
      run.Signal(c.sig);
      ASSERT_FALSE(run.Ended(200)) << c.name;  // the end waits for its output a moment
      run.Signal(c.sig);
    } else {
      ASSERT_TRUE(run.WaitForCaller(kPrompt)) << c.name << run.StderrBytes();
      if (c.sig == 0) {
        run.SendCaller("\r");
      } else {
        run.Signal(c.sig);
      }
    }
    const int code = run.WaitExit(5000);
    // Under the sanitizers a crash ends through their own report, with 1.
    const bool crash = c.sig == SIGSEGV || c.sig == SIGABRT;
    EXPECT_TRUE(code == c.code || (crash && code == 1)) << c.name << ": " << code;
    EXPECT_EQ(run.LineFlags(), run.LineInitialFlags()) << c.name;
    if (GetParam() == CallerLineKind::kPty) {
      EXPECT_TRUE(SameModes(run.LineModes(), run.LineInitialModes())) << c.name;
    }
    EXPECT_TRUE(SameModes(run.SysopModes(), run.SysopInitialModes())) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, EveryEnd,
                         ::testing::Values(CallerLineKind::kSocket, CallerLineKind::kPty),
                         LineName);

// ---- requests to end from outside at any moment

struct SignalCase {
  const char* name;
  int sig;
  CallerLineKind line;
  bool sysopView;
  int code;
};

class SignalAtAnyMoment : public ::testing::TestWithParam<SignalCase> {};

// At 15 moments drawn from a fixed seed, each a byte of the caller's stream
// from the first to the prompt, the signal arrives.
TEST_P(SignalAtAnyMoment, EndsThroughTheExitOnceAndGivesTheTerminalsBack) {
  const SignalCase& c = GetParam();
  const Node node;
  const size_t total = node.StreamToPrompt(c.line);
  ASSERT_GT(total, 1000u);
  std::mt19937 gen(static_cast<unsigned>(20260500 + c.sig * 10 + (c.sysopView ? 1 : 0)));
  std::uniform_int_distribution<size_t> moment(1, total);
  constexpr size_t kMoments = 15;
  std::vector<Outcome> outcomes(kMoments);
  for (Outcome& o : outcomes) {
    o.at = moment(gen);
  }
  RunPool(kMoments, kWorkers, [&](size_t i) {
    Outcome& o = outcomes[i];
    LineRun run(node.Dir(), node.Options(c.line, c.sysopView));
    o.reached = run.ReadCaller(o.at);
    run.Signal(c.sig);
    if (c.sig == SIGHUP && c.sysopView) {
      // Only the sysop's view hung up: the caller is still served.
      o.reached = o.reached && run.WaitForCaller(kPrompt);
      run.SendCaller("\r");
    }
    o.code = run.WaitExit(5000);
    o.stderrBytes = run.StderrBytes();
    const std::string& bytes = run.CallerBytes();
    o.resets = Occurrences(bytes, kReset);
    o.endsWithReset = EndsWith(bytes, kReset);
    if (c.sysopView) {
      o.sysopModesKept = SameModes(run.SysopModes(), run.SysopInitialModes());
      o.terminalFault = TerminalFault(run.SysopBytes());
    }
    if (c.line == CallerLineKind::kPty) {
      o.lineModesKept = SameModes(run.LineModes(), run.LineInitialModes());
    }
  });
  // The reset goes out once, and last, when a caller is there to get it.
  const bool callerThere = c.sig != SIGHUP || c.sysopView;
  for (const Outcome& o : outcomes) {
    EXPECT_TRUE(o.reached) << Describe(o);
    EXPECT_EQ(o.code, c.code) << Describe(o);
    EXPECT_TRUE(o.sysopModesKept) << Describe(o);
    EXPECT_EQ(o.terminalFault, "") << Describe(o);
    EXPECT_TRUE(o.lineModesKept) << Describe(o);
    if (callerThere) {
      EXPECT_TRUE(o.resets == 1 && o.endsWithReset) << Describe(o);
      EXPECT_EQ(o.stderrBytes, "") << Describe(o);
    } else {
      EXPECT_EQ(o.resets, 0u) << Describe(o);
      EXPECT_EQ(o.stderrBytes, kHungUpLine) << Describe(o);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalAtAnyMoment,
    ::testing::Values(SignalCase{"TermWithSysopView", SIGTERM, CallerLineKind::kSocket, true, 143},
                      SignalCase{"IntWithSysopView", SIGINT, CallerLineKind::kSocket, true, 130},
                      // The view's terminal hung up; the door goes on for the caller.
                      SignalCase{"HupOfTheSysopView", SIGHUP, CallerLineKind::kSocket, true, 0},
                      // The board's pseudo-terminal reports the caller's hang-up.
                      SignalCase{"HupOfThePtyLine", SIGHUP, CallerLineKind::kPty, false, 0}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
