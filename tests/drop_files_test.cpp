// The drop files DOOR.SYS and DORINFOn.DEF, and the local log-in.
#include "doorkit/drop_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/door_state.h"
#include "sim/sim.h"
#include "startup_fixture.h"

namespace {

using startup::Door32Sys;
using startup::DoorSys;
using startup::Dorinfo;
using startup::Lines;
using startup::Text;

class DoorSysTest : public startup::StartupTest {
 protected:
  // Resets first so that a loop can call it once per case. The result is -1 when the reader
  // returns normally, and the exit code when it stops the program. The file is put in place
  // without a path.
  static int Read(const std::string& text) {
    sim::Reset();
    sim::SetFile("DOOR.SYS", text);
    return sim::RunUntilHalt(ReadDoorSys);
  }
};

// One port line with the port and mode expected from it, shared by the DOOR.SYS and DORINFO tests,
// whose parsing rules differ.
struct PortCase {
  std::string line;
  int16_t port;
  bool local;
};

TEST_F(DoorSysTest, PortLineGivesThePortAndTheMode) {
  // One colon at the end is accepted, but text after it spoils the number: "COM10:X" gives port 0.
  // Port 0 goes with local mode in all these cases.
  const PortCase cases[] = {
      {"COM1:", 1, false},   {"COM2", 2, false},   {"COM0:", 0, true},      {"COM10:", 10, false},
      {"COM12:", 12, false}, {"COM10", 10, false}, {"COM0:STDIO", 0, true}, {"COM10:X", 0, true},
      {"COM", 0, true},      {"", 0, true},
  };
  for (const PortCase& c : cases) {
    ASSERT_EQ(Read(DoorSys({{1, c.line}})), -1) << c.line;
    EXPECT_EQ(DoorState.ComPort, c.port) << c.line;
    EXPECT_EQ(DoorState.LocalMode, c.local) << c.line;
  }
}

TEST_F(DoorSysTest, RateKeepsItsLow16BitsAndNeverDecidesTheMode) {
  // 115200 does not fit in 16 bits and leaves 115200 - 65536 = 49664. A rate of 0 still means a
  // remote caller here, as the port line names COM1.
  const std::pair<std::string, uint16_t> cases[] = {
      {"19200", 19200}, {"115200", 49664}, {"0", 0}, {"fast", 0}, {" 2400", 2400}};
  for (const auto& [line, rate] : cases) {
    ASSERT_EQ(Read(DoorSys({{5, line}})), -1) << line;
    EXPECT_EQ(DoorState.ConnectBaud, rate) << line;
    EXPECT_FALSE(DoorState.LocalMode) << line;
  }
}

TEST_F(DoorSysTest, NameIsKeptExactly) {
  // Outer blanks, letter case and the "|09" sequence all have to survive, so the reader may
  // neither trim nor tidy the name.
  ASSERT_EQ(Read(DoorSys({{10, "  joe CALLER |09 "}})), -1);
  EXPECT_EQ(Text(DoorState.UserName), "  joe CALLER |09 ");
}

TEST_F(DoorSysTest, MinutesAreCappedAsA32BitNumber) {
  // The cap must come before narrowing to 16 bits: 65536 would otherwise turn into 0 and 40000
  // into -25536 instead of 999. There is no lower limit, so -70000 wraps to -70000 + 65536 =
  // -4464. Text with anything after the digits counts as 0.
  const std::pair<std::string, int16_t> cases[] = {
      {"1440", 999}, {"999", 999}, {"65536", 999},    {"40000", 999},
      {"0", 0},      {"-5", -5},   {"-70000", -4464}, {"45 min", 0},
  };
  for (const auto& [line, minutes] : cases) {
    ASSERT_EQ(Read(DoorSys({{19, line}})), -1) << line;
    EXPECT_EQ(DoorState.TimeAllowed, minutes) << line;
  }
}

TEST_F(DoorSysTest, GraphicsWordMatchesExactly) {
  // Case and blanks matter: "gr" and "GR " both fall back to level 1, plain text.
  const std::pair<std::string, uint8_t> cases[] = {{"GR", 3},  {"gr", 1}, {"GR ", 1},
                                                   {"RIP", 5}, {"NG", 1}, {"", 1}};
  for (const auto& [line, level] : cases) {
    ASSERT_EQ(Read(DoorSys({{20, line}})), -1) << line;
    EXPECT_EQ(DoorState.GraphicsLevel, level) << line;
  }
}

TEST_F(DoorSysTest, ShortFileIsNoErrorAndTheFileIsClosed) {
  // Lines past the end of the file read as empty, which gives an empty name, 0 minutes and level
  // 1.
  ASSERT_EQ(Read(Lines({"COM2:", "x"})), -1);
  EXPECT_EQ(DoorState.ComPort, 2);
  EXPECT_EQ(DoorState.UserName.len, 0);
  EXPECT_EQ(DoorState.TimeAllowed, 0);
  EXPECT_EQ(DoorState.GraphicsLevel, 1);
  EXPECT_EQ(sim::OpenFileCount(), 0);
}

TEST_F(DoorSysTest, IsLookedForInTheDropPath) {
  // The drop path is put directly before the file name, so it has to end in a backslash.
  DoorState.DropPath = sim::ToStr("C:\\BBS\\");
  sim::SetFile("C:\\BBS\\DOOR.SYS", DoorSys());
  ASSERT_EQ(sim::RunUntilHalt(ReadDoorSys), -1);
  // A single entry in the log shows that no other folder was tried first.
  EXPECT_EQ(sim::OpenLog(), std::vector<std::string>{"C:\\BBS\\DOOR.SYS"});
  EXPECT_EQ(Text(DoorState.UserName), "Joe Caller");
}

TEST_F(DoorSysTest, MissingFileIsAFatalStop) {
  // No file was set, so the reader stops the program with exit code 1 after its message and
  // sounds.
  EXPECT_EQ(sim::RunUntilHalt(ReadDoorSys), 1);
  EXPECT_EQ(sim::PlainLines(),
            (std::vector<std::string>{"", "HEY! DOOR.SYS Can't be opened for input!"}));
  EXPECT_EQ(sim::SpeakerLog().size(), 5u);
}

class DorinfoTest : public startup::StartupTest {
 protected:
  static int Read(const std::string& text) {
    sim::Reset();
    // The node number is part of the file name, so it must be 1 for the reader to find
    // DORINFO1.DEF.
    DoorState.NodeNumber = 1;
    sim::SetFile("DORINFO1.DEF", text);
    return sim::RunUntilHalt(ReadDorinfo);
  }
};

TEST_F(DorinfoTest, PortIsTheFourthCharacterOrTwoDigitsOrMore) {
  // Everything from the fourth character on is tried as a number first, giving 10 for "COM10". In
  // "COM10:" the colon spoils that, and the fourth character alone gives 1, where DOOR.SYS would
  // give 10.
  const PortCase cases[] = {
      {"COM1", 1, false},   {"COM0", 0, true}, {"COM10", 10, false}, {"COM1:", 1, false},
      {"COM10:", 1, false}, {"COMX", 0, true}, {"COM", 0, true},     {"", 0, true},
  };
  for (const PortCase& c : cases) {
    ASSERT_EQ(Read(Dorinfo({{4, c.line}})), -1) << c.line;
    EXPECT_EQ(DoorState.ComPort, c.port) << c.line;
    EXPECT_EQ(DoorState.LocalMode, c.local) << c.line;
  }
}

// Mode is checked along with the rate because in this format, unlike DOOR.SYS, a rate of 0 makes
// the caller local.
struct RateCase {
  std::string line;
  uint16_t rate;
  bool local;
};

TEST_F(DorinfoTest, RateIsTheTextBeforeBaudLessItsLastCharacter) {
  // The character before BAUD is dropped unseen, normally a blank; in "19200BAUD" it is the last
  // 0, leaving 1920. The word is found in either case, and without it the rate is 0 even for
  // "38400".
  const RateCase cases[] = {
      {"19200 BAUD,N,8,1", 19200, false},
      {"2400 baud", 2400, false},
      {"19200BAUD", 1920, false},
      {"115200 BAUD", 49664, false},
      {"0 BAUD", 0, true},
      {"LOCAL BAUD", 0, true},
      {"LOCAL", 0, true},
      {"38400", 0, true},
      {"BAUD", 0, true},
  };
  for (const RateCase& c : cases) {
    ASSERT_EQ(Read(Dorinfo({{5, c.line}})), -1) << c.line;
    EXPECT_EQ(DoorState.ConnectBaud, c.rate) << c.line;
    EXPECT_EQ(DoorState.LocalMode, c.local) << c.line;
  }
}

TEST_F(DorinfoTest, GraphicsNumberMapsZeroToTwoAndKeepsTheRest) {
  // Blanks around the number are ignored. 0 becomes level 1, 1 becomes 3 and 2 becomes 5, while 4
  // stays 4. 256 has a low byte of 0 and so ends up like 0.
  const std::pair<std::string, uint8_t> cases[] = {{" 0 ", 1}, {"1", 3},   {" 2", 5},
                                                   {"4 ", 4},  {"256", 1}, {"x", 1}};
  for (const auto& [line, level] : cases) {
    ASSERT_EQ(Read(Dorinfo({{10, line}})), -1) << line;
    EXPECT_EQ(DoorState.GraphicsLevel, level) << line;
  }
}

TEST_F(DorinfoTest, NameJoinsFirstAndLastAndMinutesAreTrimmed) {
  // 1440 stays as it is, whereas DOOR.SYS would cap it at 999.
  ASSERT_EQ(Read(Dorinfo({{12, "  1440  "}})), -1);
  EXPECT_EQ(Text(DoorState.UserName), "Joe Caller");
  EXPECT_EQ(DoorState.TimeAllowed, 1440);

  // An empty last name must not leave the joining blank behind.
  ASSERT_EQ(Read(Dorinfo({{7, "Joe"}, {8, ""}})), -1);
  EXPECT_EQ(Text(DoorState.UserName), "Joe");
}

TEST_F(DorinfoTest, ShortFileIsALocalCallerWithoutError) {
  ASSERT_EQ(Read(Lines({"SOME BBS", "SAM", "SYSOP"})), -1);
  EXPECT_TRUE(DoorState.LocalMode);
  EXPECT_EQ(DoorState.UserName.len, 0);
  EXPECT_EQ(sim::OpenFileCount(), 0);
}

TEST_F(DorinfoTest, FileIsNamedByNodeAndTheStopNamesItWithoutPath) {
  DoorState.NodeNumber = 12;
  DoorState.DropPath = sim::ToStr("D:\\");
  EXPECT_EQ(sim::RunUntilHalt(ReadDorinfo), 1);
  // The path is used to open the file, but the message below shows the bare name with the node
  // number in it.
  EXPECT_EQ(sim::OpenLog(), std::vector<std::string>{"D:\\DORINFO12.DEF"});
  EXPECT_EQ(sim::PlainLines(),
            (std::vector<std::string>{"", "HEY! DORINFO12.DEF Can't be opened for input!"}));
}

class Door32SysTest : public startup::StartupTest {
 protected:
  // Node 1 is preset so that a test can tell a node taken from the file from one left alone.
  // nodeGiven plays the part of a node named on the command line.
  static int Read(const std::string& text, bool nodeGiven = false) {
    sim::Reset();
    DoorState.NodeNumber = 1;
    DoorState.NodeGiven = nodeGiven;
    sim::SetFile("DOOR32.SYS", text);
    return sim::RunUntilHalt(ReadDoor32Sys);
  }
};

struct CommCase {
  std::string type;
  std::string handle;
  uint8_t commType;
  bool local;
  int32_t commHandle;
  int16_t port;
};

TEST_F(Door32SysTest, CommTypeDecidesTheModeAndLineTwoIsTheHandle) {
  // A leading blank before the type is accepted, a trailing one is not, and an unknown type means
  // local though its handle is still read. Handle 70000 is kept whole, while the port becomes
  // 70000 - 65536 = 4464. "$10" is hexadecimal, so 16.
  const CommCase cases[] = {
      {"0", "1", kCommLocal, true, 1, 1},        {"1", "1", kCommSerial, false, 1, 1},
      {"2", "7", kCommTelnet, false, 7, 7},      {" 2", "2", kCommTelnet, false, 2, 2},
      {"3", "1", kCommLocal, true, 1, 1},        {"-1", "1", kCommLocal, true, 1, 1},
      {"2 ", "1", kCommLocal, true, 1, 1},       {"telnet", "1", kCommLocal, true, 1, 1},
      {"", "1", kCommLocal, true, 1, 1},         {"2", "", kCommTelnet, false, 0, 0},
      {"2", "socket", kCommTelnet, false, 0, 0}, {"2", "70000", kCommTelnet, false, 70000, 4464},
      {"2", "-4", kCommTelnet, false, -4, -4},   {"1", "$10", kCommSerial, false, 16, 16},
  };
  for (const CommCase& c : cases) {
    const std::string label = c.type + "/" + c.handle;
    ASSERT_EQ(Read(Door32Sys({{1, c.type}, {2, c.handle}})), -1) << label;
    EXPECT_EQ(DoorState.CommType, c.commType) << label;
    EXPECT_EQ(DoorState.LocalMode, c.local) << label;
    EXPECT_EQ(DoorState.CommHandle, c.commHandle) << label;
    EXPECT_EQ(DoorState.ComPort, c.port) << label;
  }
}

TEST_F(Door32SysTest, RateNameAndMinutesFollowTheDoorSysRules) {
  ASSERT_EQ(Read(Door32Sys({{3, "115200"}, {6, "  joe CALLER |09 "}, {7, "alias"}})), -1);
  EXPECT_EQ(DoorState.ConnectBaud, 49664);
  EXPECT_EQ(Text(DoorState.UserName), "  joe CALLER |09 ");

  // The cap again works on the full number: 65536 gives 999, not 0.
  const std::pair<std::string, int16_t> minutes[] = {
      {"45", 45},    {"0", 0},       {"-5", -5},        {"999", 999},
      {"1000", 999}, {"65536", 999}, {"-70000", -4464}, {"45 min", 0},
  };
  for (const auto& [line, value] : minutes) {
    ASSERT_EQ(Read(Door32Sys({{9, line}})), -1) << line;
    EXPECT_EQ(DoorState.TimeAllowed, value) << line;
  }
}

TEST_F(Door32SysTest, EmulationOneToFourIsAnsiAndAnythingElsePlainText) {
  // 257 has a low byte of 1, which would pass for ANSI, so the range check has to see the whole
  // number before any narrowing.
  const std::pair<std::string, uint8_t> cases[] = {
      {"0", 1}, {"1", 3},  {"2", 3},   {"3", 3},    {"4", 3}, {" 4", 3},
      {"5", 1}, {"-1", 1}, {"257", 1}, {"ANSI", 1}, {"", 1},
  };
  for (const auto& [line, level] : cases) {
    ASSERT_EQ(Read(Door32Sys({{10, line}})), -1) << line;
    EXPECT_EQ(DoorState.GraphicsLevel, level) << line;
  }
}

TEST_F(Door32SysTest, NodeComesFromLineElevenUnlessTheCommandLineNamedIt) {
  // The node is kept in eight bits, so 300 becomes 300 - 256 = 44. Text that is no number gives 0
  // and overwrites the preset 1.
  const std::pair<std::string, uint8_t> cases[] = {{"3", 3}, {"12", 12},  {"300", 44},
                                                   {"0", 0}, {"node", 0}, {"", 0}};
  for (const auto& [line, node] : cases) {
    ASSERT_EQ(Read(Door32Sys({{11, line}})), -1) << line;
    EXPECT_EQ(DoorState.NodeNumber, node) << line;
    // The same file with the node already given must leave the preset 1 in place.
    ASSERT_EQ(Read(Door32Sys({{11, line}}), true), -1) << line;
    EXPECT_EQ(DoorState.NodeNumber, 1) << line;
  }
}

TEST_F(Door32SysTest, ShortFilesReadMissingLinesAsEmpty) {
  // The comm type alone decides the mode, so this caller is remote even with handle 0 and rate 0.
  ASSERT_EQ(Read(Lines({"2"})), -1);
  EXPECT_EQ(DoorState.CommType, kCommTelnet);
  EXPECT_FALSE(DoorState.LocalMode);
  EXPECT_EQ(DoorState.CommHandle, 0);
  EXPECT_EQ(DoorState.ConnectBaud, 0);
  EXPECT_EQ(DoorState.UserName.len, 0);
  EXPECT_EQ(DoorState.TimeAllowed, 0);
  EXPECT_EQ(DoorState.GraphicsLevel, 1);
  EXPECT_EQ(DoorState.NodeNumber, 0);
  EXPECT_EQ(sim::OpenFileCount(), 0);

  // An empty file still opens, so this is no fatal stop; the missing type just reads as local.
  ASSERT_EQ(Read(""), -1);
  EXPECT_TRUE(DoorState.LocalMode);
  EXPECT_EQ(DoorState.CommType, kCommLocal);
  EXPECT_EQ(sim::OpenFileCount(), 0);
}

TEST_F(Door32SysTest, IsLookedForInTheDropPathAndAMissingFileIsAFatalStop) {
  DoorState.DropPath = sim::ToStr("C:\\BBS\\");
  sim::SetFile("C:\\BBS\\DOOR32.SYS", Door32Sys());
  ASSERT_EQ(sim::RunUntilHalt(ReadDoor32Sys), -1);
  EXPECT_EQ(sim::OpenLog(), std::vector<std::string>{"C:\\BBS\\DOOR32.SYS"});
  EXPECT_EQ(Text(DoorState.UserName), "Joe Caller");

  sim::Reset();
  // A valid DOOR.SYS is present to show that the reader does not fall back on it.
  sim::SetFile("DOOR.SYS", DoorSys());
  EXPECT_EQ(sim::RunUntilHalt(ReadDoor32Sys), 1);
  EXPECT_EQ(sim::PlainLines(),
            (std::vector<std::string>{"", "HEY! DOOR32.SYS Can't be opened for input!"}));
  EXPECT_EQ(sim::SpeakerLog().size(), 5u);
}

class LocalLoginTest : public startup::StartupTest {
 protected:
  // The table tests below call this again for each case, since a log-in overwrites the sysop's
  // names and may change the node.
  void SetUp() override {
    StartupTest::SetUp();
    DoorState.NodeNumber = 1;
    DoorState.SysopFirst = sim::ToStr("Sam");
    DoorState.SysopLast = sim::ToStr("Sysop");
  }
};

TEST_F(LocalLoginTest, PromptOffersTheConfiguredNameInColour) {
  sim::PushKeys("\r");
  ASSERT_EQ(sim::RunUntilHalt(LocalLogin), -1);
  EXPECT_EQ(sim::RowText(2).substr(0, 24), "Running door locally....");
  EXPECT_EQ(sim::AttrAt(1, 2), 0x09);
  // "Running door locally" is 20 characters long, so column 21 is the first dot, drawn in another
  // colour than the words.
  EXPECT_EQ(sim::AttrAt(21, 2), 0x0B);
  EXPECT_EQ(sim::RowText(3).substr(0, 42), "Enter your name [hit enter for Sam Sysop] ");
  EXPECT_EQ(sim::RowText(4).substr(0, 3), ">  ");
  EXPECT_TRUE(DoorState.LocalMode);
  EXPECT_TRUE(DoorState.AnsiOn);
  EXPECT_EQ(DoorState.GraphicsLevel, 3);
  EXPECT_EQ(DoorState.TimeAllowed, 120);
  EXPECT_EQ(Text(DoorState.UserName), "Sam Sysop");
}

TEST_F(LocalLoginTest, SysopWithoutLastNameClosesTheBracketRightAfterIt) {
  // With no last name, neither the prompt nor the resulting user name may carry the blank that
  // would join the two parts.
  DoorState.SysopLast = Str255{};
  DoorState.SysopFirst = sim::ToStr("Sysop");
  sim::PushKeys("\r");
  ASSERT_EQ(sim::RunUntilHalt(LocalLogin), -1);
  EXPECT_EQ(sim::RowText(3).substr(0, 38), "Enter your name [hit enter for Sysop] ");
  EXPECT_EQ(Text(DoorState.UserName), "Sysop");
}

// first and last are checked in the sysop fields, because the log-in writes the typed name back
// there as well as into the user name.
struct TypedCase {
  std::string keys;
  std::string first;
  std::string last;
  std::string user;
};

TEST_F(LocalLoginTest, TypedNameIsTrimmedAndSplitAtItsFirstBlank) {
  // Enter alone or blanks alone keep the configured name. Outer blanks go, but the split uses up a
  // single blank: "Joe  Caller" leaves " Caller" as the last name, and joining the parts restores
  // both blanks.
  const TypedCase cases[] = {
      {"\r", "Sam", "Sysop", "Sam Sysop"},
      {"   \r", "Sam", "Sysop", "Sam Sysop"},
      {"  Joe Caller  \r", "Joe", "Caller", "Joe Caller"},
      {"Ann Marie Smith\r", "Ann", "Marie Smith", "Ann Marie Smith"},
      {"Joe  Caller\r", "Joe", " Caller", "Joe  Caller"},
      {"Joe\r", "Joe", "", "Joe"},
  };
  for (const TypedCase& c : cases) {
    SetUp();
    sim::PushKeys(c.keys);
    ASSERT_EQ(sim::RunUntilHalt(LocalLogin), -1) << c.keys;
    EXPECT_EQ(Text(DoorState.SysopFirst), c.first) << c.keys;
    EXPECT_EQ(Text(DoorState.SysopLast), c.last) << c.keys;
    EXPECT_EQ(Text(DoorState.UserName), c.user) << c.keys;
  }
}

TEST_F(LocalLoginTest, DoorNameThatIsAPositiveNumberSetsTheNode) {
  // 0 and -3 are numbers but not positive, so node 1 stays. 300 wraps to 44 in eight bits, and
  // "$10" is read as hexadecimal 16.
  const std::pair<std::string, uint8_t> cases[] = {{"MYDOOR", 1}, {"5", 5},    {"0", 1},
                                                   {"-3", 1},     {"300", 44}, {"$10", 16}};
  for (const auto& [word, node] : cases) {
    SetUp();
    sim::SetArgs({word, "ADOPT"});
    sim::PushKeys("\r");
    ASSERT_EQ(sim::RunUntilHalt(LocalLogin), -1) << word;
    EXPECT_EQ(DoorState.NodeNumber, node) << word;
  }
}

}  // namespace
