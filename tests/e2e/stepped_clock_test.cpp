// Remote runs of the built program under a faked clock (tests/shim): the wall
// clock steps or changes to or from daylight saving time while the caller
// waits at the prompt, and the door's limits still count real time. Virtual
// time moves only when the door waits, so five minutes pass at once and end
// at the same virtual instant in every run.
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include "drop_file_text.h"
#include "e2e/caller_run.h"
#include "e2e/door_run.h"
#include "e2e/fault_tools.h"

namespace {

// Seconds since 1970 of a time in UTC.
long long Utc(int year, int month, int day, int hour, int minute, int second) {
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return static_cast<long long>(timegm(&t));
}

struct ClockCase {
  const char* name;
  const char* zone;
  long long wallStart;  // the wall clock when the door starts
  const char* step;     // "at:by" in seconds, "" for none
  const char* minutesLeft;
  const char* endLine;  // the line the door ends with
  long long endAfterS;  // when it ends, in real seconds from the start
};

struct ClockRun {
  int code = -1;
  long long endMs = -1;
  std::string caller;
  std::string sysop;
};

ClockRun RunUnderFakedClock(const ClockCase& c, const std::vector<std::string>& moreEnv = {}) {
  ScratchDir dir;
  WriteConfig(dir, {{6, "0"}});
  dir.Write("node1/door.sys", droptext::DoorSys({{19, c.minutesLeft}}));
  const std::string endFile = dir.Path() + "/virtual-end";
  std::vector<std::string> env = Preloaded(VRASKO_CLOCK_SHIM);
  env.insert(env.end(),
             {std::string("TZ=") + c.zone, "VRASKO_FAKE_WALL=" + std::to_string(c.wallStart),
              std::string("VRASKO_FAKE_STEP=") + c.step, "VRASKO_FAKE_END=" + endFile});
  env.insert(env.end(), moreEnv.begin(), moreEnv.end());
  CallerRun run(dir, {"MyDoor", "ADOPT", "/D" + dir.Path() + "/node1"}, CallerLineKind::kSocket,
                ErrorStream::kPipe, env);
  ClockRun result;
  result.code = run.WaitExit(20000);
  result.caller = run.CallerBytes();
  result.sysop = run.StderrBytes();
  const std::string end = ReadFile(endFile);
  result.endMs = end.empty() ? -1 : std::stoll(end);
  return result;
}

// The limits in real time: the idle limit of five minutes from the prompt
// (which stands a moment after the start), the time left from the start.
TEST(SteppedClock, TheCallerKeepsTheFullLimitsInRealTime) {
  const char* idle = "No activity in";
  const char* timeUp = "You ran out of time!";
  const ClockCase cases[] = {
      {"steady clock", "UTC", Utc(2026, 12, 16, 14, 0, 0), "", "45", idle, 300},
      {"back one hour at the prompt", "UTC", Utc(2026, 12, 16, 14, 0, 0), "60:-3600", "45", idle,
       300},
      {"forward one hour at the prompt", "UTC", Utc(2026, 12, 16, 14, 0, 0), "60:3600", "45", idle,
       300},
      {"00:30 back to 23:30 with 90 minutes left", "UTC", Utc(2026, 12, 17, 0, 29, 0), "60:-3600",
       "90", idle, 300},
      // 01:59:30 EDT; thirty seconds on, New York's clocks go back to 01:00.
      {"end of daylight saving time", "America/New_York", Utc(2026, 11, 1, 5, 59, 30), "", "45",
       idle, 300},
      // 01:59:30 EST; thirty seconds on, they go forward to 03:00.
      {"start of daylight saving time", "America/New_York", Utc(2026, 3, 8, 6, 59, 30), "", "45",
       idle, 300},
      {"forward one hour with 3 minutes left", "UTC", Utc(2026, 12, 16, 14, 0, 0), "60:3600", "3",
       timeUp, 180},
      {"back one hour with 3 minutes left", "UTC", Utc(2026, 12, 16, 14, 0, 0), "60:-3600", "3",
       timeUp, 180},
  };
  for (const ClockCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ClockRun run = RunUnderFakedClock(c);
    EXPECT_EQ(run.code, 0) << run.sysop;
    EXPECT_NE((run.caller + run.sysop).find(c.endLine), std::string::npos) << run.sysop;
    // Ended at its limit: not before, and within the moment the door takes
    // to reach its prompt and see the limit passed.
    EXPECT_GE(run.endMs, c.endAfterS * 1000);
    EXPECT_LE(run.endMs, (c.endAfterS + 1) * 1000);
  }
}

// A line that poll calls writable but that takes nothing must not make the
// waits spin: they back off, virtual time goes on, and five minutes without
// output accepted end the run as a lost carrier. A spinning door never lets
// virtual time reach the limit and is killed.
TEST(SteppedClock, ALineThatRefusesEveryWriteEndsAtTheStallLimit) {
  const ClockCase c = {"every send refused", "UTC", Utc(2026, 12, 16, 14, 0, 0), "", "45", "", 300};
  const ClockRun run = RunUnderFakedClock(c, {"VRASKO_FAKE_REFUSE=1"});
  EXPECT_EQ(run.code, 0) << run.sysop;
  EXPECT_NE(run.sysop.find("User Hung up!"), std::string::npos) << run.sysop;
  EXPECT_GE(run.endMs, 300 * 1000);
  EXPECT_LE(run.endMs, 301 * 1000);
}

// A slow reader's run under the faked clock, the door's end of a socket
// line with a small buffer: virtual time passes while the door waits for
// room, as for a reader slower than any of its limits.
struct SlowReaderRun {
  ScratchDir dir;
  std::string endFile = dir.Path() + "/virtual-end";
  std::unique_ptr<LineRun> run;

  // sendBuffer: the door's end of the line (0: the system's default).
  explicit SlowReaderRun(const char* minutesLeft, const std::vector<std::string>& moreEnv = {},
                         int sendBuffer = kTinySendBuffer) {
    WriteConfig(dir, {{6, "0"}});
    dir.Write("node1/door.sys", droptext::DoorSys({{19, minutesLeft}}));
    LineRunOptions options;
    options.words = {"MyDoor", "ADOPT", "/D" + dir.Path() + "/node1"};
    options.sendBuffer = sendBuffer;
    options.environment = Preloaded(VRASKO_CLOCK_SHIM);
    options.environment.insert(
        options.environment.end(),
        {"TZ=UTC", "VRASKO_FAKE_WALL=" + std::to_string(Utc(2026, 12, 16, 14, 0, 0)),
         "VRASKO_FAKE_END=" + endFile, "VRASKO_FAKE_SLOW_READER=1"});
    options.environment.insert(options.environment.end(), moreEnv.begin(), moreEnv.end());
    run = std::make_unique<LineRun>(dir, options);
  }
  long long EndMs() const {
    const std::string end = ReadFile(endFile);
    return end.empty() ? -1 : std::stoll(end);
  }
};

// A caller with a minute left who reads 64 bytes every 2 seconds: the time
// limit ends the door at the minute although its page has not drained, and
// the output still waiting is not waited for.
TEST(SteppedClock, TheTimeLimitEndsADoorWhoseCallerReadsSlowly) {
  SlowReaderRun slow("1");
  LineRun& run = *slow.run;
  bool ended = false;
  for (int i = 0; i < 60 && !ended; ++i) {
    run.ReadCaller(run.CallerBytes().size() + 64, 100);
    ended = run.Ended(2000);
  }
  ASSERT_TRUE(ended);
  EXPECT_EQ(run.WaitExit(), 0);
  EXPECT_NE(run.StderrBytes().find("You ran out of time!"), std::string::npos) << run.StderrBytes();
  EXPECT_EQ(run.CallerBytes().find("To continue"), std::string::npos);  // the page never drained
  EXPECT_GE(slow.EndMs(), 60 * 1000);
  EXPECT_LE(slow.EndMs(), 63 * 1000);
}

// A caller who stops reading and stays on the line: the door drops the line
// when its output has waited for five minutes, a lost carrier.
TEST(SteppedClock, ACallerWhoStopsReadingIsDroppedAtTheStallLimit) {
  SlowReaderRun slow("45");
  LineRun& run = *slow.run;
  ASSERT_TRUE(run.ReadCaller(100)) << run.StderrBytes();
  run.StopReadingUntilFull(300, 5000);  // virtual time may end the run meanwhile
  EXPECT_EQ(run.WaitExit(10000), 0);
  EXPECT_EQ(run.StderrBytes(), "User Hung up!  Returning to BBS!\n");
  EXPECT_GE(slow.EndMs(), 300 * 1000);
  EXPECT_LE(slow.EndMs(), 302 * 1000);
}

// Every ppoll the door makes fails (ENOMEM, or EINTR with no signal): its
// waits back off instead of spinning, so virtual time (moved by their plain
// sleeps) reaches the idle limit on time; and SIGTERM still ends the door.
TEST(SteppedClock, WaitsWhosePollAlwaysFailsBackOffAndStillServeSignals) {
  for (const char* fails : {"ENOMEM", "EINTR"}) {
    SCOPED_TRACE(fails);
    const ClockCase c = {
        "every ppoll fails", "UTC", Utc(2026, 12, 16, 14, 0, 0), "", "45", "", 300};
    const ClockRun run = RunUnderFakedClock(c, {std::string("VRASKO_FAKE_PPOLL_FAILS=") + fails});
    EXPECT_EQ(run.code, 0) << run.sysop;
    EXPECT_GE(run.endMs, 300 * 1000);
    EXPECT_LE(run.endMs, 302 * 1000);

    // Sent at the first byte, the request waits blocked until the door's
    // first wait, whose failing poll must still let it in.
    SlowReaderRun term("45", {std::string("VRASKO_FAKE_PPOLL_FAILS=") + fails}, 0);
    ASSERT_TRUE(term.run->ReadCaller(1));
    term.run->Signal(SIGTERM);
    EXPECT_EQ(term.run->WaitExit(5000), 143);
  }
}

}  // namespace
