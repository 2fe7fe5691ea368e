// The kit's start-up: defaults, the option scan, the drop-file choice, the
// start-up sequence and the fatal stop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "doorkit/door_options.h"
#include "doorkit/door_start.h"
#include "doorkit/door_state.h"
#include "doorkit/fatal_error.h"
#include "platform/console.h"
#include "sim/sim.h"
#include "startup_fixture.h"

namespace {

using startup::Config;
using startup::Door32Sys;
using startup::DoorSys;
using startup::Dorinfo;
using startup::FossilCalls;
using startup::StartDoor;
using startup::Text;

// Noon in milliseconds, the clock's start after a Reset; the fatal stop's length is measured from
// it.
constexpr uint32_t kNoon = 12u * 60 * 60 * 1000;

class DoorKitInitTest : public startup::StartupTest {};

TEST_F(DoorKitInitTest, SetsBrightWhiteConsoleAndTheKitDefaults) {
  // Both flags are set first so that DoorKitInit is seen to clear them.
  DoorState.KeyPending = true;
  DoorState.Ansi.EmuBold = true;
  DoorKitInit();
  // Background in the high four bits, foreground in the low: 0 and 15 give 0x0F, the same pair as
  // EmuBack and EmuFore below.
  EXPECT_EQ(ConsoleTextAttr(), 0x0F);
  EXPECT_EQ(DoorState.Ansi.EmuFore, 15);
  EXPECT_EQ(DoorState.Ansi.EmuBack, 0);
  EXPECT_FALSE(DoorState.Ansi.EmuBold);
  EXPECT_FALSE(DoorState.KeyPending);
  EXPECT_EQ(Text(DoorState.ConfigFileName), "door.cfg");
}

class ScanDoorOptionsTest : public startup::StartupTest {};

// The command line, then the path, node and drop-file kind expected after the scan.
struct OptionCase {
  std::vector<std::string> words;
  std::string dropPath;
  uint8_t node;
  uint8_t kind;
};

TEST_F(ScanDoorOptionsTest, TakesTheKitsLettersAndLeavesEveryOtherWord) {
  // A path is put in upper case and gets a closing backslash only if it lacks one, so "/D" alone
  // gives "\". A node is kept in 8 bits: 300 - 256 = 44; no digits give 0. When an option is
  // repeated the last one wins, as "/Dc:" does over "/Da". Words without the slash, or with a
  // letter the scan doesn't take, change nothing.
  const OptionCase cases[] = {
      {{}, "", 1, kDropDoorSys},
      {{"/D"}, "\\", 1, kDropDoorSys},
      {{"/dc:\\bbs"}, "C:\\BBS\\", 1, kDropDoorSys},
      {{"/Dc:\\bbs\\"}, "C:\\BBS\\", 1, kDropDoorSys},
      {{"/N0"}, "", 0, kDropDoorSys},
      {{"/n12"}, "", 12, kDropDoorSys},
      {{"/N300"}, "", 44, kDropDoorSys},
      {{"/Nabc"}, "", 0, kDropDoorSys},
      {{"/N"}, "", 0, kDropDoorSys},
      {{"/l"}, "", 1, kDropLocal},
      {{"MYDOOR", "ADOPT", "/N7", "/Dx"}, "X\\", 7, kDropDoorSys},
      {{"/N2", "/Da", "/N3", "/Dc:"}, "C:\\", 3, kDropDoorSys},
      {{"/", "N5", "D:\\x", "L", "/?"}, "", 1, kDropDoorSys},
      {{"/H5", "/S", "/X9", "/B"}, "", 1, kDropDoorSys},
  };
  for (const OptionCase& c : cases) {
    sim::Reset();
    // Set after the Reset, which would wipe it. The cases that expect an empty path show that the
    // scan drops an old one even without /D, while node and kind keep their values.
    DoorState.DropPath = sim::ToStr("OLD\\");
    DoorState.NodeNumber = 1;
    DoorState.DropKind = kDropDoorSys;
    sim::SetArgs(c.words);
    ScanDoorOptions();
    // The joined words name the failing case in the output.
    std::string words;
    for (const std::string& w : c.words) {
      words += w + " ";
    }
    EXPECT_EQ(Text(DoorState.DropPath), c.dropPath) << words;
    EXPECT_EQ(DoorState.NodeNumber, c.node) << words;
    EXPECT_EQ(DoorState.DropKind, c.kind) << words;
  }
}

TEST_F(ScanDoorOptionsTest, RateOptionChangesNothing) {
  DoorState.NodeNumber = 4;
  DoorState.DropKind = kDropDorinfo;
  DoorState.ConnectBaud = 2400;
  DoorStateRecord before;
  // Copied byte by byte because the whole record is compared below, padding included; plain
  // assignment need not copy padding. The cast to void* keeps the compiler from warning about a
  // raw copy into a class type.
  std::memcpy(static_cast<void*>(&before), &DoorState, sizeof before);
  sim::SetArgs({"/B57600"});
  ScanDoorOptions();
  EXPECT_EQ(std::memcmp(&before, &DoorState, sizeof before), 0);
}

class DoorStartTest : public startup::StartupTest {};

TEST_F(DoorStartTest, LocalRunLogsInAndNeverCallsTheFossil) {
  sim::SetFile("vrasko.cfg", Config("LOCAL"));
  // The local log-in waits for a key. Enter alone accepts the name offered, the sysop's from the
  // second configuration line.
  sim::PushKeys("\r");
  // -1 means the door came up; an exit code would mean it had stopped.
  ASSERT_EQ(StartDoor({"MYDOOR", "ADOPT"}), -1);
  EXPECT_TRUE(DoorState.LocalMode);
  EXPECT_FALSE(DoorState.PortOpen);
  // -1 stands for no port, since 0 is a real one.
  EXPECT_EQ(DoorState.ComPort, -1);
  EXPECT_EQ(DoorState.ConnectBaud, 0);
  EXPECT_EQ(Text(DoorState.UserName), "Sam Sysop");
  EXPECT_EQ(DoorState.NodeNumber, 1);
  EXPECT_EQ(FossilCalls(), 0);
  // One attach only, with true for a local run; the remote tests expect false.
  EXPECT_EQ(sim::Attaches(), std::vector<bool>{true});
  EXPECT_TRUE(DoorState.AnsiOn);
  EXPECT_EQ(DoorState.CurFore, 14);
  EXPECT_EQ(DoorState.CurBack, 0);
  EXPECT_EQ(ConsoleWindowTop(), 1);
  // The text window stops at row 24 so that scrolling leaves the status line in row 25 alone.
  EXPECT_EQ(ConsoleWindowBottom(), 24);
  EXPECT_NE(sim::RowText(25).find("Sam Sysop"), std::string::npos);
}

TEST_F(DoorStartTest, DoorSysCallerGetsThePortAndYellowFirst) {
  sim::SetFile("vrasko.cfg", Config("DOOR.SYS"));
  sim::SetFile("DOOR.SYS", DoorSys());
  ASSERT_EQ(StartDoor({"MYDOOR", "ADOPT"}), -1);
  EXPECT_FALSE(DoorState.LocalMode);
  EXPECT_TRUE(DoorState.PortOpen);
  // FOSSIL ports count from 0, so this is COM1.
  EXPECT_EQ(DoorState.ComPort, 0);
  EXPECT_EQ(DoorState.ConnectBaud, 19200);
  EXPECT_EQ(sim::Attaches(), std::vector<bool>{false});
  EXPECT_TRUE(sim::Links().empty());  // only DOOR32.SYS names a link
  EXPECT_GT(FossilCalls(), 0);
  EXPECT_TRUE(DoorState.AnsiOn);
  EXPECT_EQ(DoorState.CurFore, 14);
  EXPECT_EQ(DoorState.CurBack, 0);
  // Setting yellow on an ANSI caller's screen sends bytes. The plain text caller below gets none.
  EXPECT_FALSE(sim::Transmitted().empty());
  EXPECT_NE(sim::RowText(25).find("Joe Caller"), std::string::npos);
}

TEST_F(DoorStartTest, PlainTextCallerGetsNoColourAtStart) {
  sim::SetFile("vrasko.cfg", Config("DOOR.SYS"));
  sim::SetFile("DOOR.SYS", DoorSys({{20, ""}}));
  ASSERT_EQ(StartDoor({"MYDOOR"}), -1);
  EXPECT_FALSE(DoorState.AnsiOn);
  EXPECT_EQ(DoorState.CurFore, 7);
  EXPECT_EQ(DoorState.CurBack, 0);
  EXPECT_EQ(sim::Transmitted(), "");
}

TEST_F(DoorStartTest, RemoteCallerWithoutFossilStopsAfterFourTones) {
  sim::SetFile("vrasko.cfg", Config("DOOR.SYS"));
  sim::SetFile("DOOR.SYS", DoorSys());
  sim::SetFossilPresent(false);
  EXPECT_EQ(StartDoor({"MYDOOR"}), 1);
  EXPECT_FALSE(DoorState.PortOpen);
  EXPECT_EQ(sim::PlainLines(),
            (std::vector<std::string>{"", "You need a FOSSIL DRIVER to run this DOOR!"}));
  // Four tones and the final "off".
  EXPECT_EQ(sim::SpeakerLog().size(), 5u);
}

TEST_F(DoorStartTest, LocalOptionWinsOverTheConfiguredDropFile) {
  sim::SetFile("vrasko.cfg", Config("DOOR.SYS"));
  sim::SetFile("DOOR.SYS", DoorSys());
  // The option makes this a local run, so the log-in needs its Enter here too.
  sim::PushKeys("\r");
  ASSERT_EQ(StartDoor({"MYDOOR", "ADOPT", "/L"}), -1);
  // DOOR.SYS exists but is not even opened: the option decides before the drop file is read.
  EXPECT_EQ(sim::OpenLog(), std::vector<std::string>{"vrasko.cfg"});
  EXPECT_TRUE(DoorState.LocalMode);
}

TEST_F(DoorStartTest, DropPathOptionLeadsToTheDropFile) {
  sim::SetFile("vrasko.cfg", Config("DOOR.SYS"));
  // The simulated files open by exact name, so this one is found only if the option's path was put
  // in upper case and joined with a backslash.
  sim::SetFile("C:\\BBS\\NODE1\\DOOR.SYS", DoorSys());
  ASSERT_EQ(StartDoor({"MYDOOR", "ADOPT", "/dc:\\bbs\\node1"}), -1);
  EXPECT_EQ(sim::OpenLog(), (std::vector<std::string>{"vrasko.cfg", "C:\\BBS\\NODE1\\DOOR.SYS"}));
}

// The number in the file name and the final node are separate, because they differ for node 0.
struct NodeCase {
  std::string option;
  std::string fileName;
  uint8_t node;
};

TEST_F(DoorStartTest, NodeOptionNamesTheDorinfoFileAndZeroEndsAsOne) {
  // The file name takes the node as scanned, and only later does 0 become 1: "/N0" reads
  // DORINFO0.DEF yet ends as node 1. "/N300" has already wrapped to 44 by then. "MYDOOR" in the
  // option's place means no option, which leaves the default of 1.
  const NodeCase cases[] = {
      {"MYDOOR", "DORINFO1.DEF", 1}, {"/N12", "DORINFO12.DEF", 12},  {"/N0", "DORINFO0.DEF", 1},
      {"/Nabc", "DORINFO0.DEF", 1},  {"/N300", "DORINFO44.DEF", 44},
  };
  for (const NodeCase& c : cases) {
    sim::Reset();
    sim::SetFile("vrasko.cfg", Config("DORINFO.DEF"));
    // No other drop file exists, so a wrong name would stop the start.
    sim::SetFile(c.fileName, Dorinfo());
    ASSERT_EQ(StartDoor({"MYDOOR", c.option}), -1) << c.option;
    EXPECT_EQ(sim::OpenLog(), (std::vector<std::string>{"vrasko.cfg", c.fileName})) << c.option;
    EXPECT_EQ(DoorState.NodeNumber, c.node) << c.option;
  }
}

// Node cases for DOOR32.SYS: line 11 names the node unless /N does; 0 ends as 1.
struct Door32NodeCase {
  // A plain word such as "MYDOOR" stands for no option.
  std::string option;
  std::string line11;
  uint8_t node;
};

TEST_F(DoorStartTest, Door32CallerGetsTheComPortAndTheNodeOfLineElevenUnlessNAnswers) {
  const Door32NodeCase cases[] = {
      {"MYDOOR", "3", 3}, {"/N5", "3", 5}, {"/N0", "3", 1}, {"MYDOOR", "0", 1}, {"/N7", "x", 7},
  };
  for (const Door32NodeCase& c : cases) {
    const std::string label = c.option + " " + c.line11;
    sim::Reset();
    // Blanks around the name and lower case must not keep it from being recognised.
    sim::SetFile("vrasko.cfg", Config(" door32.sys "));
    sim::SetFile("DOOR32.SYS", Door32Sys({{2, "2"}, {11, c.line11}}));
    ASSERT_EQ(StartDoor({"MYDOOR", c.option}), -1) << label;
    EXPECT_EQ(sim::OpenLog(), (std::vector<std::string>{"vrasko.cfg", "DOOR32.SYS"})) << label;
    EXPECT_EQ(DoorState.NodeNumber, c.node) << label;
    EXPECT_FALSE(DoorState.LocalMode) << label;
    EXPECT_TRUE(DoorState.PortOpen) << label;
    EXPECT_EQ(DoorState.ComPort, 1) << label;  // COM2 is FOSSIL port 1
    EXPECT_EQ(sim::Attaches(), std::vector<bool>{false}) << label;
    // The link keeps the file's own number, 2, while ComPort holds the FOSSIL port, one less.
    EXPECT_EQ(sim::Links(), (std::vector<std::pair<uint8_t, int32_t>>{{kCommSerial, 2}})) << label;
    for (const sim::GateCall& call : sim::GateLog()) {
      if (call.number == 0x14) {
        // The port travels in DX, so each driver call must name port 1.
        EXPECT_EQ(call.in.dx, 1) << label;
      }
    }
    // Without this the loop above would pass even if no driver call had been made.
    EXPECT_GT(FossilCalls(), 0) << label;
    EXPECT_NE(sim::RowText(25).find("Joe Caller"), std::string::npos) << label;
  }
}

TEST_F(DoorStartTest, Door32LocalTypeShowsTheFilesCallerWithoutPortOrLogIn) {
  sim::SetFile("vrasko.cfg", Config("DOOR32.SYS"));
  sim::SetFile("DOOR32.SYS", Door32Sys({{1, "0"}}));
  ASSERT_EQ(StartDoor({"MYDOOR"}), -1);
  EXPECT_TRUE(DoorState.LocalMode);
  EXPECT_FALSE(DoorState.PortOpen);
  EXPECT_EQ(FossilCalls(), 0);
  EXPECT_EQ(sim::Attaches(), std::vector<bool>{true});
  EXPECT_TRUE(sim::Links().empty());
  // No key was pushed: name, node and minutes come from the file, so no log-in prompt is needed.
  EXPECT_EQ(Text(DoorState.UserName), "Joe Caller");
  EXPECT_EQ(DoorState.NodeNumber, 3);
  EXPECT_EQ(DoorState.TimeAllowed, 45);
}

TEST_F(DoorStartTest, MissingDoor32IsAFatalStopAndWithoutFossilTheDriverStop) {
  sim::SetFile("vrasko.cfg", Config("DOOR32.SYS"));
  // A usable DOOR.SYS lies ready to show that the start does not fall back on it.
  sim::SetFile("DOOR.SYS", startup::DoorSys());
  EXPECT_EQ(StartDoor({"MYDOOR"}), 1);
  EXPECT_EQ(sim::PlainLines(),
            (std::vector<std::string>{"", "HEY! DOOR32.SYS Can't be opened for input!"}));
  // The missing file stops the start before the driver is first called.
  EXPECT_EQ(FossilCalls(), 0);

  sim::Reset();
  sim::SetFile("vrasko.cfg", Config("DOOR32.SYS"));
  // Type 2 is a telnet caller, who needs the FOSSIL driver just as a serial one does.
  sim::SetFile("DOOR32.SYS", Door32Sys({{1, "2"}}));
  sim::SetFossilPresent(false);
  EXPECT_EQ(StartDoor({"MYDOOR"}), 1);
  EXPECT_EQ(sim::PlainLines(),
            (std::vector<std::string>{"", "You need a FOSSIL DRIVER to run this DOOR!"}));
}

// The code is -1 when the door comes up, otherwise the exit code.
struct TimeCase {
  std::string minutes;
  int16_t allowed;
  int code;
};

TEST_F(DoorStartTest, TimeAboveTheCapIsCutAndNegativeTimeIsLeft) {
  // 999 is the cap, the largest number the status line's three digits can show: 1000 and 1440 are
  // cut to it. The cut works only downwards, so -5 stays, and the run ends with code 0.
  const TimeCase cases[] = {
      {"1440", 999, -1}, {"999", 999, -1}, {"1000", 999, -1},
      {"30", 30, -1},    {"-5", -5, 0},  // no time left: the first status line ends the run
  };
  for (const TimeCase& c : cases) {
    sim::Reset();
    sim::SetFile("vrasko.cfg", Config("DORINFO.DEF"));
    sim::SetFile("DORINFO1.DEF", Dorinfo({{12, c.minutes}}));
    EXPECT_EQ(StartDoor({"MYDOOR"}), c.code) << c.minutes;
    EXPECT_EQ(DoorState.TimeAllowed, c.allowed) << c.minutes;
  }
}

TEST_F(DoorStartTest, StartTimeIsTakenBeforeTheLogInPrompt) {
  sim::SetTime(10, 0, 0);
  sim::SetFile("vrasko.cfg", Config("LOCAL"));
  // Enter comes at 10:07, seven minutes into the prompt. A start time taken after the log-in would
  // read 10:07 instead of 10:00, and the wait would not count as time used.
  sim::PushKeysAt(10u * 60 * 60 * 1000 + 7 * 60 * 1000, "\r");
  ASSERT_EQ(StartDoor({"MYDOOR"}), -1);
  EXPECT_EQ(DoorState.StartTime.hour, 10);
  EXPECT_EQ(DoorState.StartTime.minute, 0);
  EXPECT_EQ(DoorState.StartTime.second, 0);
  // Proves that the start did wait for the key; polling may have moved the clock a little further.
  EXPECT_GE(sim::NowMs(), 10u * 60 * 60 * 1000 + 7 * 60 * 1000);
}

class FatalDoorErrorTest : public startup::StartupTest {};

TEST_F(FatalDoorErrorTest, LightRedLineFourTonesASecondAndExitOne) {
  EXPECT_EQ(sim::RunUntilHalt([] { FatalDoorError(sim::ToStr("Boom")); }), 1);
  EXPECT_EQ(sim::PlainLines(), (std::vector<std::string>{"", "Boom"}));
  // The blank line printed first takes row 1, so the message lands in row 2.
  EXPECT_EQ(sim::RowText(2).substr(0, 4), "Boom");
  // Light red, 12, on black.
  EXPECT_EQ(sim::AttrAt(1, 2), 0x0C);
  // Each tone starts 100 ms after the one before, 800 and 1000 in turn, and the speaker goes off
  // at 400 ms.
  EXPECT_EQ(sim::SpeakerLog(),
            (std::vector<std::string>{"tone 800@12:00:00.000", "tone 1000@12:00:00.100",
                                      "tone 800@12:00:00.200", "tone 1000@12:00:00.300",
                                      "off@12:00:00.400"}));
  // 4 x 100 ms of tones plus a pause of 1000 ms before the exit.
  EXPECT_EQ(sim::NowMs(), kNoon + 1400);
  // The message stays on the local screen; the caller is sent nothing.
  EXPECT_EQ(sim::Transmitted(), "");
}

}  // namespace
