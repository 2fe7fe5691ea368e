// The simulated PC's own promises, which every other test relies on.
#include "sim/sim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "doorkit/door_state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/gate.h"
#include "platform/keyboard.h"
#include "platform/process.h"

namespace {

// Noon in milliseconds since midnight, 43,200,000: the time the clock shows after a Reset.
constexpr uint32_t kNoon = 12u * 3600 * 1000;

class SimulatedPc : public ::testing::Test {
 protected:
  // DoorState, AppState and the machine are global, so without this a test would see what the one
  // before it left.
  void SetUp() override { sim::Reset(); }

  // Loads AX and DX, zeroes the two registers between them, and returns the set as the handler
  // left it. The high byte of AX picks the function: 0x0300 is function 3.
  static Registers Call(uint8_t number, uint16_t ax, uint16_t dx = 0) {
    Registers regs{ax, 0, 0, dx};
    CallInterrupt(number, &regs);
    return regs;
  }
  // Function 3 on port 0. The tests read bit 0x0100 as data waiting and bit 0x0080 as carrier.
  static uint16_t FossilStatus() { return Call(0x14, 0x0300).ax; }
};

// Each kind of state is dirtied before the second Reset, so one that Reset forgets shows up below.
TEST_F(SimulatedPc, ResetGivesAFreshMachine) {
  DoorState.NodeNumber = 7;
  AppState.DoorName = sim::ToStr("X");
  sim::SetArgs({"A"});
  sim::SetFile("f", "x");
  sim::PushKeys("k");
  sim::AdvanceMs(5000);
  // Function 1 sends the character in the low byte of AX, here 0x0178.
  Call(0x14, 0x0100 | 'x');
  sim::Reset();
  EXPECT_EQ(DoorState.NodeNumber, 0);
  EXPECT_EQ(AppState.DoorName.len, 0);
  EXPECT_EQ(ArgCount(), 0);
  FileHandle file;
  EXPECT_EQ(FileOpenRead(sim::ToStr("f"), &file), 2);
  EXPECT_FALSE(KeyboardWait());
  EXPECT_EQ(sim::NowMs(), kNoon);
  EXPECT_EQ(sim::Transmitted(), "");
  EXPECT_EQ(sim::GateLog().size(), 0u);
  EXPECT_EQ(sim::RowText(1), std::string(80, ' '));
  EXPECT_EQ(sim::AttrAt(80, 25), 0x07);
}

// A Str255 holds at most 255 characters, so the 300 letter word is cut. Indexes 0 and 3 lie
// outside the two words and give an empty string, not an error.
TEST_F(SimulatedPc, CommandLineWordsCountFromOneAndAreCut) {
  sim::SetArgs({"DOOR", std::string(300, 'w')});
  EXPECT_EQ(ArgCount(), 2);
  EXPECT_EQ(sim::ToString(ArgWord(1)), "DOOR");
  EXPECT_EQ(ArgWord(2).len, 255);
  EXPECT_EQ(ArgWord(0).len, 0);
  EXPECT_EQ(ArgWord(3).len, 0);
}

TEST_F(SimulatedPc, ClockGivesTheTimeOfDayAndWrapsAtMidnight) {
  sim::SetTime(23, 59, 59, 50);
  TimeOfDay t = GetTimeOfDay();
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.minute, 59);
  EXPECT_EQ(t.second, 59);
  EXPECT_EQ(t.hundredths, 50);
  // 23:59:59.50 is 86,399,500 ms; adding 1000 and taking off the day's 86,400,000 leaves 500.
  DelayMs(1000);
  t = GetTimeOfDay();
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.hundredths, 50);
  EXPECT_EQ(sim::NowMs(), 500u);
}

TEST_F(SimulatedPc, KeysComeInTimeOrderAndWaitingJumpsTheClock) {
  // Each KeyboardAvailable call now costs 10 ms, which is why one poll moves the clock to kNoon +
  // 10.
  sim::SetPollCostMs(10);
  // Pushed out of order on purpose: "b" is due after "a" and must be read after it.
  sim::PushKeysAt(kNoon + 2000, "b");
  sim::PushKeysAt(kNoon + 1000, "a");
  sim::PushKeys("n");
  sim::PushKeysAt(kNoon - 5000, "p");  // already passed: due now, after "n"
  ASSERT_TRUE(KeyboardAvailable());
  EXPECT_EQ(sim::NowMs(), kNoon + 10);
  EXPECT_EQ(KeyboardRead(), 'n');
  EXPECT_EQ(KeyboardRead(), 'p');
  EXPECT_FALSE(KeyboardAvailable());
  EXPECT_EQ(KeyboardRead(), 0);  // nothing due yet
  // The wait moves the clock straight to the next key's due time, whatever the polls cost. With no
  // key left it returns false and the clock stays put.
  ASSERT_TRUE(KeyboardWait());
  EXPECT_EQ(sim::NowMs(), kNoon + 1000);
  EXPECT_EQ(KeyboardRead(), 'a');
  ASSERT_TRUE(KeyboardWait());
  EXPECT_EQ(KeyboardRead(), 'b');
  EXPECT_FALSE(KeyboardWait());
  EXPECT_EQ(sim::NowMs(), kNoon + 2000);
}

TEST_F(SimulatedPc, TimesOfALaterDayLieAfterMidnight) {
  sim::SetTime(23, 59, 50);
  // 86,405,000 ms is past the end of the day. From 23:59:50 the wait covers 15 seconds, and NowMs
  // wraps to 5000.
  sim::PushKeysAt(24u * 3600 * 1000 + 5000, "k");
  EXPECT_FALSE(KeyboardAvailable());
  ASSERT_TRUE(KeyboardWait());
  EXPECT_EQ(sim::NowMs(), 5000u);
  EXPECT_EQ(GetTimeOfDay().hour, 0);
}

TEST_F(SimulatedPc, FilesOpenByExactNameWithScriptedErrors) {
  sim::SetFile("DOOR.SYS", "a\r\nb");
  sim::SetFile("unix.txt", "a\nb\n");
  sim::SetOpenError("denied", 5);
  // The read error strikes once: the first read gives 100 and no bytes, and the next one starts at
  // the beginning of the file.
  sim::SetReadError("DOOR.SYS", 100);
  FileHandle file;
  // Case matters in names, so "door.sys" is not found; a failed open sets the id to -1.
  EXPECT_EQ(FileOpenRead(sim::ToStr("door.sys"), &file), 2);
  EXPECT_EQ(file.id, -1);
  EXPECT_EQ(FileOpenRead(sim::ToStr("denied"), &file), 5);
  ASSERT_EQ(FileOpenRead(sim::ToStr("unix.txt"), &file), 0);
  EXPECT_TRUE(file.lfLineEnds);
  FileClose(&file);

  ASSERT_EQ(FileOpenRead(sim::ToStr("DOOR.SYS"), &file), 0);
  EXPECT_FALSE(file.lfLineEnds);
  uint8_t buffer[8];
  // Starts at 99 so that the failed read is seen to store a 0.
  uint16_t got = 99;
  EXPECT_EQ(FileRead(&file, buffer, 3, &got), 100);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(FileRead(&file, buffer, 3, &got), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "a\r\n");
  // The file has 4 bytes and 3 are gone, so asking for 8 gives 1, then 0 with status 0 at the end.
  EXPECT_EQ(FileRead(&file, buffer, 8, &got), 0);
  EXPECT_EQ(got, 1);
  EXPECT_EQ(FileRead(&file, buffer, 8, &got), 0);
  EXPECT_EQ(got, 0);
  FileClose(&file);
  EXPECT_EQ(sim::OpenFileCount(), 0);
  // The log holds failed opens as well, in call order and as the caller spelled them.
  EXPECT_EQ(sim::OpenLog(),
            (std::vector<std::string>{"door.sys", "denied", "unix.txt", "DOOR.SYS"}));
}

TEST_F(SimulatedPc, FossilDriverAnswersAsADriverDoes) {
  // 0x1954 in AX is the signature by which a FOSSIL driver answers function 4.
  EXPECT_EQ(Call(0x14, 0x0400).ax, 0x1954);
  sim::SetFossilPresent(false);
  EXPECT_NE(Call(0x14, 0x0400).ax, 0x1954);

  Call(0x14, 0x0100 | 'H');
  Call(0x14, 0x0100 | 'i');
  EXPECT_EQ(sim::Transmitted(), "Hi");

  EXPECT_EQ(FossilStatus() & 0x0100, 0);
  EXPECT_EQ(FossilStatus() & 0x0080, 0x0080);
  // Function 2 with an empty buffer returns 0x8000, the time-out bit, instead of blocking.
  EXPECT_EQ(Call(0x14, 0x0200).ax, 0x8000);  // nothing received
  sim::PushRemote("xy");
  // Due half a second later, so the data bit clears after "y" until the clock moves on.
  sim::PushRemote("z", kNoon + 500);
  EXPECT_EQ(FossilStatus() & 0x0100, 0x0100);
  EXPECT_EQ(Call(0x14, 0x0200).ax, 'x');
  EXPECT_EQ(Call(0x14, 0x0200).ax, 'y');
  EXPECT_EQ(FossilStatus() & 0x0100, 0);
  sim::AdvanceMs(500);
  EXPECT_EQ(Call(0x14, 0x0200).ax, 'z');
}

TEST_F(SimulatedPc, CarrierDropsOnTimeOrWhenDtrIsLowered) {
  sim::DropCarrierAt(kNoon + 1000);
  // One millisecond short of the drop; the next one reaches it, and the carrier is lost at exactly
  // that time.
  sim::AdvanceMs(999);
  EXPECT_EQ(FossilStatus() & 0x80, 0x80);
  sim::AdvanceMs(1);
  EXPECT_EQ(FossilStatus() & 0x80, 0);

  sim::SetCarrier(true);
  Call(0x14, 0x0601);  // raising DTR changes nothing
  EXPECT_EQ(FossilStatus() & 0x80, 0x80);
  sim::SetDtrDropsCarrier(false);
  // Function 6 with 0 in the low byte lowers DTR. It ends the call only while SetDtrDropsCarrier
  // is on.
  Call(0x14, 0x0600);
  EXPECT_EQ(FossilStatus() & 0x80, 0x80);
  sim::SetDtrDropsCarrier(true);
  Call(0x14, 0x0600);
  EXPECT_EQ(FossilStatus() & 0x80, 0);
}

TEST_F(SimulatedPc, DosAndMultiplexAnswerPlainDosWithoutMultitasker) {
  // 0xFF in AL is DOS refusing the date, the answer when no multitasker takes the call.
  EXPECT_EQ(LowByte(Call(0x21, 0x2B01).ax), 0xFF);
  Registers version = Call(0x21, 0x3000);
  // DOS 6.22: the major version is in AL, the minor in AH.
  EXPECT_EQ(LowByte(version.ax), 6);
  EXPECT_EQ(HighByte(version.ax), 22);
  EXPECT_EQ(LowByte(Call(0x2F, 0x1600).ax), 0);
  // A call that nobody handles leaves AX as it went in.
  EXPECT_EQ(Call(0x15, 0x1000).ax, 0x1000);
  EXPECT_EQ(Call(0x2F, 0x1680).ax, 0x1680);
}

TEST_F(SimulatedPc, GateRecordsEveryCallAndScriptsComeFirst) {
  // A script is keyed by interrupt and function, and here it replaces the driver's usual 0x1954.
  sim::ScriptInterrupt(0x14, 0x04, [](Registers& regs) { regs.ax = 0x1234; });
  sim::AdvanceMs(20);
  Registers out = Call(0x14, 0x0400, 2);
  EXPECT_EQ(out.ax, 0x1234);
  Call(0x10, 0x0100);
  const auto& log = sim::GateLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].number, 0x14);
  EXPECT_EQ(log[0].in.ax, 0x0400);
  EXPECT_EQ(log[0].in.dx, 2);
  EXPECT_EQ(log[0].out.ax, 0x1234);
  EXPECT_EQ(log[0].atMs, kNoon + 20);
  EXPECT_EQ(log[1].number, 0x10);
  sim::ClearGateLog();
  EXPECT_TRUE(sim::GateLog().empty());
}

TEST_F(SimulatedPc, GateLogStaysBoundedAndKeepsTheNewestCalls) {
  // More calls than the bound of 200,000, so old entries must go. DX holds the low 16 bits of the
  // counter: the last call, 249,999, is logged as 53,391.
  for (uint32_t i = 0; i < 250000; ++i) {
    Call(0x14, 0x0300, static_cast<uint16_t>(i));
  }
  EXPECT_LE(sim::GateLog().size(), 200000u);
  EXPECT_EQ(sim::GateLog().back().in.dx, static_cast<uint16_t>(249999));
}

TEST_F(SimulatedPc, RunProgramPassesTheWordsAndCatchesTheEnd) {
  // The help word ends the program before the kit starts.
  EXPECT_EQ(sim::RunProgram({"/?"}), 1);
  // The words stay set after the program has ended.
  EXPECT_EQ(ArgCount(), 1);
  EXPECT_FALSE(sim::PlainLines().empty());
}

}  // namespace
