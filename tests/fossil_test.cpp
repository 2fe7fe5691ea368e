/*
 * Checks the FOSSIL serial layer by the interrupt 14h calls it makes to a simulated driver. Each
 * test sets the port in DoorState, calls the layer, and compares the logged registers with the
 * function number, port and data expected. Carrier and waiting input come from the status call,
 * and receiving is tried only after that call reports a character. Several tests clear or reset
 * the log midway, so that each count covers a single step.
 */
#include "doorkit/fossil.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "doorkit/door_state.h"
#include "sim/sim.h"

namespace {

// Not zero, so a call that left DX at zero would be noticed.
constexpr uint16_t kPort = 2;

class Fossil : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    DoorState.ComPort = kPort;
  }
};

// The function numbers (AH) of the interrupt 14h calls, in order; other interrupts are left out.
std::vector<uint8_t> FossilFunctions() {
  std::vector<uint8_t> out;
  for (const sim::GateCall& call : sim::GateLog()) {
    if (call.number == 0x14) {
      out.push_back(HighByte(call.in.ax));
    }
  }
  return out;
}

struct RateCase {
  uint16_t baud;
  uint8_t function;  // 00h or 1Eh
  uint8_t code;      // AL for 00h, CL for 1Eh
};

// Rates up to 38400 use function 00h, and those missing from its table, such as 0, 301 and 14400,
// get the code of 38400. Higher rates use 1Eh, where 57600 has its own code and the others share
// 84h. 49664 is what 115200 becomes in 16 bits (115200 - 65536), so that rate also arrives at 84h.
TEST_F(Fossil, InitFindsTheDriverAndSetsTheRateFromTheTable) {
  const RateCase cases[] = {
      {300, 0x00, 0x43},   {600, 0x00, 0x63},   {1200, 0x00, 0x83},  {2400, 0x00, 0xA3},
      {4800, 0x00, 0xC3},  {9600, 0x00, 0xE3},  {19200, 0x00, 0x03}, {38400, 0x00, 0x23},
      {0, 0x00, 0x23},     {14400, 0x00, 0x23}, {301, 0x00, 0x23},   {57600, 0x1E, 0x82},
      {49664, 0x1E, 0x84}, {38401, 0x1E, 0x84}, {57601, 0x1E, 0x84}, {65535, 0x1E, 0x84},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.baud);
    sim::Reset();
    DoorState.ComPort = kPort;
    DoorState.ConnectBaud = c.baud;
    EXPECT_TRUE(FossilInit());
    const auto& log = sim::GateLog();
    // One call to find the driver and one for the rate, nothing else.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].number, 0x14);
    EXPECT_EQ(HighByte(log[0].in.ax), 0x04);
    EXPECT_EQ(log[0].in.bx, 0);
    EXPECT_EQ(log[0].in.dx, kPort);
    const Registers& rate = log[1].in;
    EXPECT_EQ(log[1].number, 0x14);
    EXPECT_EQ(HighByte(rate.ax), c.function);
    EXPECT_EQ(rate.dx, kPort);
    if (c.function == 0x00) {
      EXPECT_EQ(LowByte(rate.ax), c.code);
    } else {
      EXPECT_EQ(LowByte(rate.ax), 0);  // no break
      EXPECT_EQ(rate.bx, 0);           // no parity, one stop bit
      // CH 3 selects eight data bits and CL carries the rate code.
      EXPECT_EQ(rate.cx, MakeWord(3, c.code));
    }
  }
}

TEST_F(Fossil, InitWithoutTheSignatureReportsNoDriverAndSetsNoRate) {
  sim::SetFossilPresent(false);
  EXPECT_FALSE(FossilInit());
  EXPECT_EQ(FossilFunctions(), std::vector<uint8_t>{0x04});

  sim::Reset();
  // A driver signs with 1954h. An answer one higher must be refused, so the whole word has to be
  // compared, not just its high byte.
  sim::ScriptInterrupt(0x14, 0x04, [](Registers& r) { r.ax = 0x1955; });
  EXPECT_FALSE(FossilInit());
  EXPECT_EQ(FossilFunctions(), std::vector<uint8_t>{0x04});
}

// The length decides what is sent, not a terminator: the zero byte in the middle goes out like any
// other, and FFh arrives unchanged. A string of length zero makes no driver call at all.
TEST_F(Fossil, SendTransmitsEachCharacterInOrderAndNothingForAnEmptyString) {
  FossilSend(StrOfBytes(reinterpret_cast<const uint8_t*>("A\0\xFF"), 3));
  EXPECT_EQ(sim::Transmitted(), std::string("A\0\xFF", 3));
  const auto& log = sim::GateLog();
  ASSERT_EQ(log.size(), 3u);
  for (const sim::GateCall& call : log) {
    EXPECT_EQ(HighByte(call.in.ax), 0x01);
    EXPECT_EQ(call.in.dx, kPort);
  }
  EXPECT_EQ(LowByte(log[2].in.ax), 0xFF);

  sim::ClearGateLog();
  FossilSend(Str255{});
  EXPECT_TRUE(sim::GateLog().empty());
}

TEST_F(Fossil, CarrierAndReadyComeFromTheStatusCall) {
  sim::SetCarrier(false);
  EXPECT_FALSE(FossilCarrier());
  sim::SetCarrier(true);
  EXPECT_TRUE(FossilCarrier());
  EXPECT_FALSE(FossilCharReady());
  sim::PushRemote("x");
  EXPECT_TRUE(FossilCharReady());
  // Both questions are answered by function 03h alone, so asking whether a character waits does
  // not take it.
  for (const sim::GateCall& call : sim::GateLog()) {
    EXPECT_EQ(HighByte(call.in.ax), 0x03);
    EXPECT_EQ(call.in.dx, kPort);
  }
}

// The old 'q' is overwritten with 0 when nothing waits, so a caller can't tell that from a
// received zero byte. The status call comes first, and the receive call is left out unless a
// character is there.
TEST_F(Fossil, ReadCharTakesAWaitingCharacterAndGivesZeroWhenNoneWaits) {
  uint8_t ch = 'q';
  FossilReadChar(&ch);
  EXPECT_EQ(ch, 0);
  EXPECT_EQ(FossilFunctions(), std::vector<uint8_t>{0x03});  // no receive call

  sim::ClearGateLog();
  sim::PushRemote("k");
  FossilReadChar(&ch);
  EXPECT_EQ(ch, 'k');
  EXPECT_EQ(FossilFunctions(), (std::vector<uint8_t>{0x03, 0x02}));
}

// Unlike FossilReadChar, this reports success in its result and leaves the variable alone on
// failure, so the last character read stays in place.
TEST_F(Fossil, GetIfReadyLeavesItsArgumentWhenNothingWaits) {
  uint8_t ch = 'q';
  EXPECT_FALSE(FossilGetIfReady(&ch));
  EXPECT_EQ(ch, 'q');

  sim::PushRemote("zy");
  EXPECT_TRUE(FossilGetIfReady(&ch));
  EXPECT_EQ(ch, 'z');
  EXPECT_TRUE(FossilGetIfReady(&ch));
  EXPECT_EQ(ch, 'y');
  EXPECT_FALSE(FossilGetIfReady(&ch));
  EXPECT_EQ(ch, 'y');
}

TEST_F(Fossil, EveryCallGoesToTheDoorsPort) {
  DoorState.ConnectBaud = 19200;
  ASSERT_TRUE(FossilInit());
  DoorState.PortOpen = true;
  sim::PushRemote("k");
  uint8_t ch = 0;
  FossilSend(StrOf("hi"));
  EXPECT_TRUE(FossilCarrier());
  FossilReadChar(&ch);
  FossilFlushOutput();
  FossilPurgeOutput();
  FossilLowerDtr();
  FossilDeinit();
  EXPECT_EQ(ch, 'k');
  // FossilReadChar accounts for one of the two status calls and FossilCarrier for the other.
  EXPECT_EQ(sim::GateLog().size(), 11u);  // init, rate, 2 sends, 2 status, receive, 4 line calls
  for (const sim::GateCall& call : sim::GateLog()) {
    EXPECT_EQ(call.in.dx, kPort) << "function " << int{HighByte(call.in.ax)};
  }
}

// The simulated modem is told to drop carrier with DTR; the carrier check before the call makes
// sure there was a connection to lose.
TEST_F(Fossil, LowerDtrHangsUpTheCaller) {
  DoorState.PortOpen = true;
  sim::SetDtrDropsCarrier(true);
  ASSERT_TRUE(FossilCarrier());
  FossilLowerDtr();
  EXPECT_FALSE(FossilCarrier());
}

TEST_F(Fossil, LowerDtrIsCalledEvenWithoutAnOpenPort) {
  // After a local log-in the port is -1: the call reaches the driver with
  // port FFFFh, which no driver serves.
  DoorState.PortOpen = false;
  DoorState.ComPort = -1;
  FossilLowerDtr();
  ASSERT_EQ(sim::GateLog().size(), 1u);
  // AH 06h is the DTR function and AL 0 lowers the line.
  EXPECT_EQ(sim::GateLog()[0].in.ax, 0x0600);
  EXPECT_EQ(sim::GateLog()[0].in.dx, 0xFFFF);
}

}  // namespace
