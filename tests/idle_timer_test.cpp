/*
 * Checks the five-minute inactivity limit against the simulated PC's clock, through
 * CheckInactivity called directly and through GetKey left waiting with no key sent. The tests call
 * StartAt first, which sets the clock and the idle base together; time then moves by sim::SetTime
 * or by the wait itself. RunUntilHalt gives 0 when the door ended and -1 when the call simply
 * returned.
 */
#include "doorkit/idle_timer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "doorkit/door_state.h"
#include "doorkit/input.h"
#include "sim/sim.h"

namespace {

const std::string kQuitLine = "No activity in 5 minutes - quitting!";

// The caller's bytes without their escape sequences.
std::string WithoutEscapes(const std::string& bytes) {
  std::string text;
  // Looks one byte ahead for a sequence's final letter: in ESC[1;31mNo the inner loop stops on the
  // last 1, the next step reaches m, and the for loop's own step reaches N. A sequence cut off at
  // the end of the bytes is dropped.
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\x1b') {
      text.push_back(bytes[i]);
      continue;
    }
    ++i;  // '['
    while (i + 1 < bytes.size() && !isalpha(static_cast<unsigned char>(bytes[i + 1]))) {
      ++i;
    }
    ++i;  // the final letter
  }
  return text;
}

// The page row that holds text, or 0.
int RowHolding(const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (sim::RowText(row).find(text) != std::string::npos) {
      return row;
    }
  }
  return 0;
}

class Inactivity : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    DoorState.NodeNumber = 1;
    // Well above five minutes, so that the time limit cannot end a wait first.
    DoorState.TimeAllowed = 120;
    DoorState.LocalMode = true;
  }
  // A door whose start-up ended at this time of day.
  static void StartAt(int hour, int minute, int second) {
    sim::SetTime(hour, minute, second);
    DoorState.StartTime = {static_cast<uint16_t>(hour), static_cast<uint16_t>(minute),
                           static_cast<uint16_t>(second)};
    ResetIdleTimer();
  }
};

TEST_F(Inactivity, EndsFromTheFiveMinuteMarkOnAndAcrossMidnight) {
  struct Case {
    int base[3];
    int now[3];
    bool ends;
  };
  // Elapsed seconds decide: 12:00:00 to 12:04:59 is 299 and goes on, to 12:05:00 is 300 and ends.
  // Across midnight, 23:58:00 to 0:03:00 is again 120 + 180 = 300.
  const std::vector<Case> cases = {
      {{12, 0, 0}, {12, 4, 59}, false}, {{12, 0, 0}, {12, 5, 0}, true},
      {{18, 10, 0}, {18, 15, 0}, true}, {{23, 58, 0}, {0, 2, 59}, false},
      {{23, 58, 0}, {0, 3, 0}, true},   {{23, 59, 59}, {0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.base[0]) + ":" + std::to_string(c.base[1]) + " to " +
                 std::to_string(c.now[0]) + ":" + std::to_string(c.now[1]) + ":" +
                 std::to_string(c.now[2]));
    SetUp();
    StartAt(c.base[0], c.base[1], c.base[2]);
    sim::SetTime(c.now[0], c.now[1], c.now[2]);
    EXPECT_EQ(sim::RunUntilHalt([] { CheckInactivity(); }), c.ends ? 0 : -1);
  }
}

TEST_F(Inactivity, IdleSecondsCountFromTheLastReset) {
  StartAt(12, 0, 0);
  sim::SetTime(12, 3, 20);
  EXPECT_EQ(IdleSeconds(), 200);
  ResetIdleTimer();
  sim::SetTime(12, 3, 21);
  EXPECT_EQ(IdleSeconds(), 1);
}

TEST_F(Inactivity, AQuietWaitEndsAtTheLimitWithTheMessageOnBothSides) {
  DoorState.LocalMode = false;
  DoorState.PortOpen = true;
  DoorState.AnsiOn = true;
  StartAt(12, 0, 0);

  EXPECT_EQ(sim::RunUntilHalt([] { GetKey(); }), 0);
  EXPECT_GE(sim::NowMs(), (12 * 3600 + 5 * 60) * 1000u);
  EXPECT_LT(sim::NowMs(), (12 * 3600 + 5 * 60 + 1) * 1000u);

  // The colour changes at the 5 and back again, so escape sequences stand inside the message and
  // have to go before the search.
  EXPECT_NE(WithoutEscapes(sim::Transmitted()).find("\r\n" + kQuitLine + "\r\n"),
            std::string::npos);
  const int row = RowHolding(kQuitLine);
  ASSERT_NE(row, 0);
  const int col = static_cast<int>(sim::RowText(row).find(kQuitLine)) + 1;
  EXPECT_EQ(sim::AttrAt(col, row), 0x0C);       // "No", light red on black
  EXPECT_EQ(sim::AttrAt(col + 15, row), 0x0B);  // "5", light cyan
  EXPECT_EQ(sim::AttrAt(col + 17, row), 0x0C);  // "minutes"
  // The page holds it already; where the page is not shown it is passed on.
  EXPECT_EQ(sim::PlainLines(), (std::vector<std::string>{"E:" + kQuitLine}));
}

TEST_F(Inactivity, AWaitPastMidnightStillEndsAtTheLimit) {
  StartAt(23, 58, 0);
  EXPECT_EQ(sim::RunUntilHalt([] { GetKey(); }), 0);
  // The clock starts again from 0 at midnight, so 23:58 plus five minutes reads 180,000 ms; an end
  // before midnight would read over 86 million and fail the upper bound.
  EXPECT_GE(sim::NowMs(), 3 * 60 * 1000u);
  EXPECT_LT(sim::NowMs(), (3 * 60 + 1) * 1000u);
  EXPECT_NE(RowHolding(kQuitLine), 0);
}

}  // namespace
