/*
 * Ends a simulated process through Halt and checks what the door's exit handler does on the way
 * out. Each test sets up a port state, halts, and then reads the recorded gate calls and
 * transmitted bytes. The serial side differs with carrier, without it, and with no open port,
 * while the local side must come out the same each time. A previous handler notes how many gate
 * calls it found, which shows that the door finished its own work before handing on.
 */
#include "doorkit/exit_handler.h"

#include <gtest/gtest.h>

#include <vector>

#include "doorkit/door_state.h"
#include "doorkit/fossil.h"
#include "platform/console.h"
#include "platform/process.h"
#include "sim/sim.h"

namespace {

int prevRuns = 0;
size_t gateCallsWhenPrevRan = 0;
void PreviousHandler() {
  ++prevRuns;
  gateCallsWhenPrevRan = sim::GateLog().size();
}

class DoorExit : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    prevRuns = 0;
    gateCallsWhenPrevRan = 0;
    DoorState.LocalMode = false;
    DoorState.ComPort = 0;
    DoorState.ConnectBaud = 19200;
    DoorState.CurFore = 14;
    DoorState.CurBack = 1;
    // The previous handler is reachable only through this field; just DoorExitProc is registered.
    // Its run therefore proves that the door's handler passed control on.
    DoorState.PrevExitHandler = PreviousHandler;
    SetExitHandler(DoorExitProc);
    // 9Eh is 80h for blinking, 1 for the background and 14 for the foreground. The handler must
    // end at 07h, so the blink bit has to go too.
    ConsoleSetTextAttr(0x9E);  // blinking yellow on blue
  }
  static void OpenPort() {
    ASSERT_TRUE(FossilInit());
    DoorState.PortOpen = true;
    // Drops the calls made by opening the port, so the expected sequences start with the handler's
    // first call.
    sim::ClearGateLog();
    sim::ClearTransmitted();
  }
  // The function numbers (AH) of the FOSSIL calls, in order.
  static std::vector<int> FossilCalls() {
    std::vector<int> functions;
    for (const sim::GateCall& call : sim::GateLog()) {
      if (call.number == 0x14) {
        functions.push_back(call.in.ax >> 8);
      }
    }
    return functions;
  }
  // The local side every way out leaves behind: the normal cursor as the
  // handler's last gate call, colour 7 on 0, the caller's colours as they were,
  // and the previous handler run once, after it.
  static void ExpectLocalSideRestored() {
    ASSERT_FALSE(sim::GateLog().empty());
    const sim::GateCall& last = sim::GateLog().back();
    EXPECT_EQ(last.number, 0x10);
    EXPECT_EQ(last.in.ax >> 8, 0x01);
    EXPECT_EQ(last.in.cx, 0x0607);
    EXPECT_EQ(ConsoleTextAttr(), 0x07);
    EXPECT_EQ(DoorState.CurFore, 14);
    EXPECT_EQ(DoorState.CurBack, 1);
    EXPECT_EQ(prevRuns, 1);
    // Equal counts mean that no gate call followed the previous handler.
    EXPECT_EQ(gateCallsWhenPrevRan, sim::GateLog().size());
  }
};

TEST_F(DoorExit, WithCarrierResetsTheCallerAndDrainsBeforeRelease) {
  OpenPort();
  EXPECT_EQ(sim::RunUntilHalt([] { Halt(0); }), 0);
  EXPECT_EQ(sim::Transmitted(), "\x1b[0m");
  // One status call to look at the carrier, four sends for the four bytes of the colour reset,
  // then flush, then release. Released before the flush, the port could lose the reset.
  EXPECT_EQ(FossilCalls(), (std::vector<int>{0x03, 0x01, 0x01, 0x01, 0x01, 0x08, 0x05}));
  ExpectLocalSideRestored();
}

TEST_F(DoorExit, WithoutCarrierDiscardsQueuedOutputAndSendsNothing) {
  OpenPort();
  sim::SetCarrier(false);
  EXPECT_EQ(sim::RunUntilHalt([] { Halt(0); }), 0);
  EXPECT_EQ(sim::Transmitted(), "");
  // Purge takes the place of flush, since output can't drain to a caller who is gone.
  EXPECT_EQ(FossilCalls(), (std::vector<int>{0x03, 0x09, 0x05}));
  ExpectLocalSideRestored();
}

TEST_F(DoorExit, MakesNoSerialCallInLocalModeOrOnAPortNeverOpened) {
  struct Case {
    const char* name;
    bool localMode;
    bool portOpen;
  };
  for (const Case& c :
       {Case{"local", true, false}, Case{"remote, port never opened", false, false}}) {
    SCOPED_TRACE(c.name);
    // The first case's halt used up the handlers, so they are registered again.
    SetUp();
    DoorState.LocalMode = c.localMode;
    DoorState.PortOpen = c.portOpen;
    EXPECT_EQ(sim::RunUntilHalt([] { Halt(1); }), 1);
    EXPECT_EQ(FossilCalls(), std::vector<int>{});
    EXPECT_EQ(sim::Transmitted(), "");
    ExpectLocalSideRestored();
  }
}

}  // namespace
