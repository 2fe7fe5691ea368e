// The output timing rules of the caller's line with plain numbers: the
// pause's doubling and ceiling, the stall limit, the end's grace, and what
// each event does in each state.
#include "platform/host/line_timing.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr uint32_t kLimit = 300000;

// Output that waits and whose writes were refused from `at` on.
OutputTiming StalledAt(uint64_t at) {
  OutputTiming t = TimingWithLimit(kLimit);
  TimingQueued(&t);
  TimingRefused(&t, at);
  return t;
}

TEST(LineTiming, APauseOnOutputThatTakesNothingDoublesUpToItsCeiling) {
  OutputTiming t = StalledAt(0);
  const std::vector<uint64_t> pauses = {1, 2, 4, 8, 16, 32, 64, 128, 256, 500, 500, 500};
  uint64_t now = 0;
  for (const uint64_t pause : pauses) {
    TimingWritableTookNothing(&t, now);
    EXPECT_EQ(t.state, OutputState::kPutOff);
    EXPECT_EQ(TimingDueInMs(t, now), static_cast<int64_t>(pause)) << now;
    EXPECT_FALSE(TimingMayWrite(t, now + pause - 1));
    EXPECT_TRUE(TimingMayWrite(t, now + pause));
    now += pause;
  }
  // A write that takes something ends the pause: the next one starts at 1.
  TimingWrote(&t, false);
  EXPECT_EQ(t.state, OutputState::kWaiting);
  EXPECT_TRUE(TimingMayWrite(t, now));
  TimingWritableTookNothing(&t, now);
  EXPECT_EQ(TimingDueInMs(t, now), 1);
}

TEST(LineTiming, OutputStalledForTheLimitIsLostAndNotBefore) {
  struct Case {
    const char* name;
    std::function<void(OutputTiming*)> after;  // besides the stall at 1000
    uint64_t lostAt;
  };
  const Case cases[] = {
      {"stall limit", [](OutputTiming*) {}, 1000 + kLimit},
      {"ending: the grace is the limit", [](OutputTiming* t) { TimingEnding(t); },
       1000 + kEndGraceMs},
      {"asked to end at 2000: the grace from there",
       [](OutputTiming* t) { TimingEndRequested(t, 2000); }, 2000 + kEndGraceMs},
      {"put off: the limit still runs from the first refusal",
       [](OutputTiming* t) { TimingWritableTookNothing(t, 5000); }, 1000 + kLimit},
  };
  for (const Case& c : cases) {
    OutputTiming t = StalledAt(1000);
    c.after(&t);
    EXPECT_TRUE(TimingOnTheClock(t)) << c.name;
    EXPECT_FALSE(TimingCheck(&t, c.lostAt - 1)) << c.name;
    EXPECT_EQ(TimingDueInMs(t, c.lostAt - 1), 1) << c.name;
    EXPECT_TRUE(TimingCheck(&t, c.lostAt)) << c.name;
    EXPECT_EQ(t.state, OutputState::kLost) << c.name;
    EXPECT_FALSE(TimingMayWrite(t, c.lostAt)) << c.name;
  }
}

TEST(LineTiming, ARequestToEndBoundsOutputThatStillFlows) {
  OutputTiming t = TimingWithLimit(kLimit);
  TimingEndRequested(&t, 100);
  EXPECT_FALSE(TimingOnTheClock(t));  // nothing waits: nothing to give up
  EXPECT_FALSE(TimingCheck(&t, 100000));
  TimingQueued(&t);
  TimingWrote(&t, false);  // the caller takes some, slowly
  EXPECT_TRUE(TimingOnTheClock(t));
  EXPECT_FALSE(TimingCheck(&t, 100 + kEndGraceMs - 1));
  EXPECT_TRUE(TimingCheck(&t, 100 + kEndGraceMs));
  // A second request does not move the grace.
  OutputTiming u = StalledAt(0);
  TimingEndRequested(&u, 10);
  TimingEndRequested(&u, 1000);
  EXPECT_EQ(TimingDueInMs(u, 10), static_cast<int64_t>(kEndGraceMs));
}

TEST(LineTiming, EachEventMovesEachStateAsDrawn) {
  using S = OutputState;
  const std::function<OutputTiming()> from[] = {
      [] { return TimingWithLimit(kLimit); },  // kIdle
      [] {
        OutputTiming t = TimingWithLimit(kLimit);
        TimingQueued(&t);
        return t;
      },                            // kWaiting
      [] { return StalledAt(0); },  // kStalled
      [] {
        OutputTiming t = StalledAt(0);
        TimingWritableTookNothing(&t, 0);
        return t;
      },  // kPutOff
      [] {
        OutputTiming t = StalledAt(0);
        TimingCheck(&t, kLimit);
        return t;
      },  // kLost
  };
  struct Event {
    const char* name;
    std::function<void(OutputTiming*)> apply;
    S to[5];  // from kIdle, kWaiting, kStalled, kPutOff, kLost
  };
  const Event events[] = {
      {"queued",
       [](OutputTiming* t) { TimingQueued(t); },
       {S::kWaiting, S::kWaiting, S::kStalled, S::kPutOff, S::kLost}},
      {"wrote some",
       [](OutputTiming* t) { TimingWrote(t, false); },
       {S::kIdle, S::kWaiting, S::kWaiting, S::kWaiting, S::kLost}},
      {"wrote all",
       [](OutputTiming* t) { TimingWrote(t, true); },
       {S::kIdle, S::kIdle, S::kIdle, S::kIdle, S::kLost}},
      {"refused",
       [](OutputTiming* t) { TimingRefused(t, 1); },
       {S::kIdle, S::kStalled, S::kStalled, S::kPutOff, S::kLost}},
      {"writable, took nothing",
       [](OutputTiming* t) { TimingWritableTookNothing(t, 1); },
       {S::kIdle, S::kPutOff, S::kPutOff, S::kPutOff, S::kLost}},
      {"purged",
       [](OutputTiming* t) { TimingPurged(t); },
       {S::kIdle, S::kIdle, S::kIdle, S::kIdle, S::kLost}},
  };
  for (const Event& e : events) {
    for (int i = 0; i < 5; ++i) {
      OutputTiming t = from[i]();
      e.apply(&t);
      EXPECT_EQ(t.state, e.to[i]) << e.name << " from state " << i;
    }
  }
}

}  // namespace
