// Waiting for a key: GetKey's polling turn, the sysop keys, the held-back scan
// code, the spinner, and the ends on carrier loss and inactivity.
#include "doorkit/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door_fixture.h"
#include "doorkit/door_state.h"
#include "doorkit/output.h"
#include "platform/gate.h"
#include "sim/sim.h"

namespace {

const std::string kEsc = "\x1b";
const std::string kAltC("\0\x2e", 2);
const std::string kAltH("\0\x23", 2);
const char kHungUp[] = "User Hung up!  Returning to BBS!";

class Input : public door::DoorTest {
 protected:
  // GetKey on the simulated PC; -1 when the process ended instead.
  static int Key() {
    int key = -1;
    sim::RunUntilHalt([&key] { key = GetKey(); });
    return key;
  }
};

struct KeyCase {
  const char* name;
  bool remote;
  std::string local;
  std::string caller;
  std::vector<int> keys;
  std::vector<bool> fromCaller;
};

TEST_F(Input, GetKeyGivesKeysInTheFormEachSideSends) {
  const KeyCase cases[] = {
      {"local keys in order", false, "ab", "", {'a', 'b'}, {false, false}},
      {"F1: zero, then its scan code",
       false,
       std::string("\0\x3b", 2),
       "",
       {0, 59},
       {false, false}},
      {"ALT-H is not returned", false, kAltH + "y", "", {'y'}, {false}},
      {"a zero with nothing behind it", false, std::string(1, '\0'), "", {0}, {false}},
      {"the caller's bytes as received",
       true,
       "",
       std::string("\0\x3b\xff", 3),
       {0, 59, 255},
       {true, true, true}},
      {"the caller's character first, the local key kept",
       true,
       "l",
       "r",
       {'r', 'l'},
       {true, false}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Reset();
    ASSERT_TRUE(c.remote ? door::StartRemote() : door::StartLocal());
    sim::PushKeys(c.local);
    sim::PushRemote(c.caller);
    for (size_t i = 0; i < c.keys.size(); ++i) {
      EXPECT_EQ(Key(), c.keys[i]) << "key " << i;
      EXPECT_EQ(DoorState.KeyFromRemote, c.fromCaller[i]) << "key " << i;
    }
  }
}

TEST_F(Input, HeldBackScanCodeComesAtOnceWithoutCarrierTestOrIdleRestart) {
  ASSERT_TRUE(door::StartRemote());
  sim::PushKeys(std::string("\0\x3b", 2));
  ASSERT_EQ(Key(), 0);
  const int32_t idleBase = DoorState.IdleBase;
  sim::AdvanceMs(5000);
  sim::ClearGateLog();
  const uint32_t before = sim::NowMs();
  EXPECT_EQ(Key(), 59);
  EXPECT_EQ(sim::NowMs(), before);
  EXPECT_EQ(door::FossilCalls(), 0);
  EXPECT_EQ(DoorState.IdleBase, idleBase);
}

TEST_F(Input, AltCRunsTheChatAndTheSameWaitGoesOnToTheNextKey) {
  ASSERT_TRUE(door::StartLocal());
  sim::PushKeys(kAltC + "hi" + kEsc + "z");
  EXPECT_EQ(Key(), 'z');
  EXPECT_FALSE(DoorState.InChat);
  EXPECT_FALSE(DoorState.ChatEndRequest);
  std::string page;
  for (int row = 1; row <= 24; ++row) {
    page += sim::RowText(row) + "\n";
  }
  EXPECT_NE(page.find("You are now in CHAT, ALT-C quits"), std::string::npos);
  EXPECT_NE(page.find("hi"), std::string::npos);
  EXPECT_NE(page.find("Chat with ya later.."), std::string::npos);
}

TEST_F(Input, AltCInsideTheChatRequestsItsEndWithAZero) {
  ASSERT_TRUE(door::StartLocal());
  DoorState.InChat = true;
  sim::PushKeys(kAltC + "q");
  EXPECT_EQ(Key(), 0);
  EXPECT_TRUE(DoorState.ChatEndRequest);
  EXPECT_FALSE(DoorState.KeyPending);
}

TEST_F(Input, AltHLowersDtrPausesASecondAndWaitsOn) {
  ASSERT_TRUE(door::StartRemote());
  sim::SetDtrDropsCarrier(false);
  sim::PushKeys(kAltH + "y");
  sim::ClearGateLog();
  const uint32_t before = sim::NowMs();
  EXPECT_EQ(Key(), 'y');
  EXPECT_GE(sim::NowMs() - before, 1000u);
  int dtrCalls = 0;
  for (const sim::GateCall& call : sim::GateLog()) {
    dtrCalls += call.number == 0x14 && call.in.ax == 0x0600 ? 1 : 0;
  }
  EXPECT_EQ(dtrCalls, 1);
}

TEST_F(Input, AltHWhoseModemHangsUpEndsTheDoorOnTheNextTurn) {
  ASSERT_TRUE(door::StartRemote());
  sim::PushKeys(kAltH + "y");
  EXPECT_EQ(sim::RunUntilHalt([] { GetKey(); }), 0);
  EXPECT_EQ(sim::PlainLines().back(), kHungUp);
}

TEST_F(Input, LocalModeMakesOnlyAltHsFossilCallAndPauses) {
  ASSERT_TRUE(door::StartLocal());
  sim::PushKeys("a" + kAltH + "b");
  sim::ClearGateLog();
  const uint32_t before = sim::NowMs();
  EXPECT_EQ(Key(), 'a');
  EXPECT_EQ(Key(), 'b');
  EXPECT_GE(sim::NowMs() - before, 1000u);
  ASSERT_EQ(door::FossilCalls(), 1);
  for (const sim::GateCall& call : sim::GateLog()) {
    if (call.number == 0x14) {
      EXPECT_EQ(call.in.ax, 0x0600);
    }
  }
  EXPECT_FALSE(DoorState.KeyFromRemote);
}

TEST_F(Input, LostCarrierEndsTheWaitWithTheHangUpLineOnTheLocalConsoleOnly) {
  ASSERT_TRUE(door::StartRemote());
  const uint32_t dropAt = sim::NowMs() + 500;
  sim::DropCarrierAt(dropAt);
  sim::ClearTransmitted();
  EXPECT_EQ(sim::RunUntilHalt([] { GetKey(); }), 0);
  EXPECT_LE(sim::NowMs() - dropAt, 2u);
  EXPECT_EQ(sim::PlainLines().back(), kHungUp);
  EXPECT_EQ(sim::Transmitted(), "");
}

// A caller who hangs up before the prompt stops the spinner, and the wait
// that follows ends the door, long before the idle limit.
TEST_F(Input, LostCarrierStopsTheSpinnerAndEndsTheDoorAtOnce) {
  ASSERT_TRUE(door::StartRemote());
  const uint32_t dropAt = sim::NowMs() + 1000;
  sim::DropCarrierAt(dropAt);
  EXPECT_EQ(sim::RunUntilHalt([] {
              SpinWait(54, 23, 14, 0, 60);
              GetKey();
            }),
            0);
  EXPECT_LE(sim::NowMs() - dropAt, 62u);
  EXPECT_EQ(sim::PlainLines().back(), kHungUp);
}

// The idle limit counts from the start of each wait, whatever came before.
TEST_F(Input, EachWaitGetsTheWholeIdleLimitFromItsStart) {
  struct Wait {
    const char* name;
    void (*run)();
  };
  const Wait waits[] = {
      {"GetKey", [] { GetKey(); }},
      {"SpinWait", [] { SpinWait(54, 23, 14, 0, 60); }},
  };
  for (const Wait& wait : waits) {
    SCOPED_TRACE(wait.name);
    sim::Reset();
    ASSERT_TRUE(door::StartLocal());
    sim::AdvanceMs(400000);  // idle since start-up: longer than the limit
    const uint32_t start = sim::NowMs();
    EXPECT_EQ(sim::RunUntilHalt(wait.run), 0);
    const uint32_t waited = sim::NowMs() - start;
    EXPECT_GE(waited, 299000u);
    EXPECT_LE(waited, 300100u);
  }
}

TEST_F(Input, EveryThousandTurnsGiveUpATimeSliceAndRefreshTheStatusLine) {
  sim::ScriptInterrupt(0x21, 0x2B, [](Registers& regs) { regs.ax &= 0xFF00; });  // DESQview
  ASSERT_TRUE(door::StartLocal());
  int slices = 0;
  sim::ScriptInterrupt(0x15, 0x10, [&slices](Registers&) { ++slices; });
  DoorState.PollCount = 0;
  // One turn costs a millisecond: the key comes in turn 2500.
  sim::PushKeysAt(sim::NowMs() + 2500, "k");
  EXPECT_EQ(Key(), 'k');
  // Two refreshes, each a slice of its own and one from the status line.
  EXPECT_EQ(slices, 4);
  EXPECT_EQ(DoorState.PollCount, 500);
}

TEST_F(Input, SpinnerTurnsBackslashBarSlashHyphenOnItsCellUntilAKeyWaits) {
  ASSERT_TRUE(door::StartRemote());
  SetColours(7, 0);
  sim::ClearTransmitted();
  sim::PushRemote("k", sim::NowMs() + 270);
  ASSERT_EQ(sim::RunUntilHalt([] { SpinWait(54, 23, 14, 0, 60); }), -1);
  EXPECT_EQ(sim::Transmitted(), kEsc + "[1;33m" + kEsc + "[40m" + kEsc + "[23;54H" +
                                    "\\\b|\b/\b-\b\\\b" + "\b" + kEsc + "[0;37m" + kEsc + "[40m");
  EXPECT_EQ(sim::CharAt(54, 23), '\\');
  EXPECT_EQ(sim::CursorCol(), 53);
  EXPECT_EQ(DoorState.CurFore, 7);
}

// A key in the middle of a step ends that step's pause at once, from either
// side, and the caller gets the bytes a key at the step's end gives.
TEST_F(Input, SpinnerStopsAsSoonAsAKeyComesWithTheSameBytes) {
  for (const bool fromCaller : {true, false}) {
    SCOPED_TRACE(fromCaller ? "caller's key" : "sysop's key");
    sim::Reset();
    ASSERT_TRUE(door::StartRemote());
    SetColours(7, 0);
    sim::ClearTransmitted();
    // The second step's pause runs from about 62 ms to 122 ms.
    const uint32_t at = sim::NowMs() + 90;
    if (fromCaller) {
      sim::PushRemote("k", at);
    } else {
      sim::PushKeysAt(at, "k");
    }
    ASSERT_EQ(sim::RunUntilHalt([] { SpinWait(54, 23, 14, 0, 60); }), -1);
    EXPECT_LE(sim::NowMs() - at, 1u);  // a keyboard test's cost, not the step's rest
    EXPECT_EQ(sim::Transmitted(), kEsc + "[1;33m" + kEsc + "[40m" + kEsc + "[23;54H" + "\\\b|\b" +
                                      "\b" + kEsc + "[0;37m" + kEsc + "[40m");
    EXPECT_EQ(sim::CharAt(54, 23), '|');
    EXPECT_EQ(sim::CursorCol(), 53);
  }
}

TEST_F(Input, SpinnerDrawsNothingWhenAKeyAlreadyWaits) {
  ASSERT_TRUE(door::StartRemote());
  SetColours(7, 0);
  sim::ClearTransmitted();
  sim::PushKeys("k");
  ASSERT_EQ(sim::RunUntilHalt([] { SpinWait(54, 23, 14, 0, 60); }), -1);
  EXPECT_EQ(sim::Transmitted(), kEsc + "[1;33m" + kEsc + "[40m" + kEsc + "[23;54H" + "\b" + kEsc +
                                    "[0;37m" + kEsc + "[40m");
  EXPECT_EQ(sim::CharAt(54, 23), ' ');
  EXPECT_EQ(sim::CursorCol(), 53);
  EXPECT_EQ(sim::CursorRow(), 23);
}

// ---- waits that sleep (the Linux program's)

// The times of GetKey's turns: each begins with the carrier test (03h).
std::vector<uint32_t> TurnTimes() {
  std::vector<uint32_t> times;
  for (const sim::GateCall& call : sim::GateLog()) {
    if (call.number == 0x14 && (call.in.ax >> 8) == 0x03 &&
        (times.empty() || times.back() != call.atMs)) {
      times.push_back(call.atMs);
    }
  }
  return times;
}

// A sleeping wait wakes for a key at once and otherwise only when a minute of
// the caller's time turns (the status line's field changes then).
TEST_F(Input, ASleepingWaitWakesForAKeyAndWhenTheMinuteTurns) {
  sim::SetWaitsSleep(true);
  ASSERT_TRUE(door::StartRemote());
  const uint32_t start = sim::NowMs() / 1000 * 1000;  // the start's whole second
  sim::ClearGateLog();
  const uint32_t keyAt = start + 150500;
  sim::PushRemote("k", keyAt);
  EXPECT_EQ(Key(), 'k');
  EXPECT_LE(sim::NowMs() - keyAt, 1u);
  EXPECT_EQ(sim::RowText(25).substr(72, 7), "43 mins");

  const std::vector<uint32_t> turns = TurnTimes();
  ASSERT_EQ(turns.size(), 4u);  // at once, two minute turns, the key
  EXPECT_GE(turns[1], start + 60000);
  EXPECT_LT(turns[1], start + 61000);
  EXPECT_GE(turns[2], start + 120000);
  EXPECT_LT(turns[2], start + 121000);
  EXPECT_EQ(turns[3], keyAt);
}

// The time limit and the inactivity limit each end a sleeping wait within a
// second of their moment, after a few wake-ups.
TEST_F(Input, ASleepingWaitMeetsTheTimeAndIdleLimitsOnTime) {
  struct Case {
    const char* name;
    int16_t minutesLeft;
    uint32_t endsAfterMs;
  };
  const Case cases[] = {{"time limit", 2, 120000}, {"inactivity", 45, 300000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Reset();
    sim::SetWaitsSleep(true);
    ASSERT_TRUE(door::StartRemote());
    DoorState.TimeAllowed = c.minutesLeft;
    const uint32_t start = sim::NowMs() / 1000 * 1000;
    sim::ClearGateLog();
    EXPECT_EQ(Key(), -1);
    EXPECT_GE(sim::NowMs(), start + c.endsAfterMs);
    EXPECT_LT(sim::NowMs(), start + c.endsAfterMs + 1000);
    EXPECT_LE(TurnTimes().size(), c.endsAfterMs / 60000 + 2);
  }
}

}  // namespace
