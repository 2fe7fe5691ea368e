// The configuration file: the kit's four lines with their checks and stops,
// and the application's lines.
#include "doorkit/config_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_config.h"
#include "app/app_state.h"
#include "doorkit/door_state.h"
#include "sim/sim.h"
#include "startup_fixture.h"

namespace {

using startup::Config;
using startup::Lines;
using startup::NumberedLines;
using startup::Text;

// The simulated clock's start in milliseconds, 43,200,000; the speaker log's 12:00:00.000 is the
// same moment.
constexpr uint32_t kNoon = 12u * 60 * 60 * 1000;
const char kKindHelp[] = "Valid types are: LOCAL, DOOR.SYS and DORINFO.DEF.";
const char kRateHelp[] = "Valid rates are: 2400, 4800, 9600, 19200, 38400, 57600, and 115200.";
const char kRateError[] = "BPS Rate in config file, \"vrasko.cfg\", is not valid!";

class ReadDoorConfigTest : public startup::StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    DoorState.ConfigFileName = sim::ToStr("vrasko.cfg");
  }

  // Replaces the file, then runs the reader. The result is the exit code of a stop, or -1 when the
  // reader returns normally.
  static int Read(const std::string& text) {
    sim::SetFile("vrasko.cfg", text);
    return sim::RunUntilHalt(ReadDoorConfig);
  }
};

TEST_F(ReadDoorConfigTest, KindIsTrimmedAndReadInAnyCase) {
  const std::pair<std::string, uint8_t> cases[] = {
      {"LOCAL", kDropLocal},
      {"local", kDropLocal},
      {"door.sys", kDropDoorSys},
      {"DOOR.SYS", kDropDoorSys},
      {"  Dorinfo.Def  ", kDropDorinfo},
      {"DOOR32.SYS", kDropDoor32},
      {" door32.Sys  ", kDropDoor32},
  };
  for (const auto& [kind, value] : cases) {
    // A reset inside a loop is followed by setting the file name again, as SetUp did for the first
    // run.
    sim::Reset();
    DoorState.ConfigFileName = sim::ToStr("vrasko.cfg");
    ASSERT_EQ(Read(Config(kind)), -1) << kind;
    EXPECT_EQ(DoorState.DropKind, value) << kind;
    EXPECT_EQ(sim::OpenFileCount(), 0);
  }
}

TEST_F(ReadDoorConfigTest, UnknownKindRingsTheBellAndStopsWithItsTwoLines) {
  // The message shows the kind trimmed and in capitals, with inner blanks kept. A match must be
  // complete: a missing extension or one extra dot is refused.
  const std::pair<std::string, std::string> cases[] = {
      {"DORINFO1.DEF", "DORINFO1.DEF"},
      {" door sys ", "DOOR SYS"},
      {"DOOR32", "DOOR32"},
      {"DOOR32.SYS.", "DOOR32.SYS."},
      {"", ""},
  };
  for (const auto& [kind, shown] : cases) {
    sim::Reset();
    DoorState.ConfigFileName = sim::ToStr("vrasko.cfg");
    // The rate is wrong as well: the kind is reported alone.
    EXPECT_EQ(Read(Config(kind, "1200")), 1) << kind;
    EXPECT_EQ(sim::PlainLines(),
              (std::vector<std::string>{
                  "The Drop file type you specified, \"" + shown + "\", is not valid!", kKindHelp}))
        << kind;
    EXPECT_EQ(sim::SpeakerLog(), std::vector<std::string>{"bell@12:00:00.000"});
    // The stop holds its message for two seconds before it ends the program.
    EXPECT_EQ(sim::NowMs(), kNoon + 2000);
    EXPECT_EQ(sim::AttrAt(1, 1), 0x0C);
    EXPECT_EQ(sim::OpenFileCount(), 0);
  }
}

TEST_F(ReadDoorConfigTest, OnlyTheEightRatesPass) {
  // The rate is compared as trimmed text, not as a number: "057600" and "+2400" would both read as
  // valid values, yet they are refused.
  const std::pair<std::string, bool> cases[] = {
      {"0", true},    {"2400", true},    {"115200  ", true}, {"  57600", true}, {"1200", false},
      {"300", false}, {"057600", false}, {"+2400", false},   {"19,200", false}, {"", false},
  };
  for (const auto& [rate, valid] : cases) {
    sim::Reset();
    DoorState.ConfigFileName = sim::ToStr("vrasko.cfg");
    EXPECT_EQ(Read(Config("LOCAL", rate)), valid ? -1 : 1) << rate;
    if (!valid) {
      EXPECT_EQ(sim::PlainLines(), (std::vector<std::string>{kRateError, kRateHelp})) << rate;
      EXPECT_EQ(sim::SpeakerLog(), std::vector<std::string>{"bell@12:00:00.000"});
    }
  }
}

TEST_F(ReadDoorConfigTest, ShortFilesReadMissingLinesAsEmpty) {
  // The third line is the kind and the fourth the rate, so with three lines the rate is the first
  // thing to fail. With one line the kind is empty too, and it is checked earlier. An empty sysop
  // name stops nothing.
  EXPECT_EQ(Read(Lines({"one", "Sam Sysop", "LOCAL"})), 1);
  EXPECT_EQ(sim::PlainLines(), (std::vector<std::string>{kRateError, kRateHelp}));

  sim::Reset();
  DoorState.ConfigFileName = sim::ToStr("vrasko.cfg");
  EXPECT_EQ(Read(Lines({"one"})), 1);
  EXPECT_EQ(sim::PlainLines()[0], "The Drop file type you specified, \"\", is not valid!");
}

struct SysopCase {
  std::string line;
  std::string first;
  std::string last;
};

TEST_F(ReadDoorConfigTest, SysopNameSplitsAtItsFirstBlank) {
  // The line is trimmed before it is split, or leading blanks would give an empty first name. Only
  // the first blank is removed, so the second one in "Sam  Q" stays at the front of the last name.
  const SysopCase cases[] = {
      {"Sam Sysop", "Sam", "Sysop"},
      {"  Sam  Q Sysop  ", "Sam", " Q Sysop"},
      {"Sysop", "Sysop", ""},
      {"", "", ""},
  };
  for (const SysopCase& c : cases) {
    sim::Reset();
    DoorState.ConfigFileName = sim::ToStr("vrasko.cfg");
    ASSERT_EQ(Read(Lines({"one", c.line, "LOCAL", "0"})), -1) << c.line;
    EXPECT_EQ(Text(DoorState.SysopFirst), c.first) << c.line;
    EXPECT_EQ(Text(DoorState.SysopLast), c.last) << c.line;
  }
}

TEST_F(ReadDoorConfigTest, LongLineKeeps255AndTheNextLineStaysNext) {
  // The 45 characters past the limit must be read and dropped. If they were left, they would count
  // as the next line and the kind would be taken from the wrong place.
  const std::string longName(300, 'N');
  ASSERT_EQ(Read(Lines({std::string(300, 'x'), longName, "DOOR.SYS", "0"})), -1);
  EXPECT_EQ(Text(DoorState.SysopFirst), std::string(255, 'N'));
  EXPECT_EQ(DoorState.DropKind, kDropDoorSys);
}

TEST_F(ReadDoorConfigTest, CommandLineOptionsOverrideTheFile) {
  // The file asks for DOOR.SYS, so a local kind afterwards proves that the options are applied
  // after the file's line.
  sim::SetArgs({"MYDOOR", "/L", "/N3"});
  ASSERT_EQ(Read(Config("DOOR.SYS")), -1);
  EXPECT_EQ(DoorState.DropKind, kDropLocal);
  EXPECT_EQ(DoorState.NodeNumber, 3);
}

TEST_F(ReadDoorConfigTest, MissingFileIsAFatalStopNamingIt) {
  // No file was set up, so opening fails. The alarm is checked by its ends: five entries, from the
  // first tone to the speaker going off 400 ms later.
  EXPECT_EQ(sim::RunUntilHalt(ReadDoorConfig), 1);
  EXPECT_EQ(
      sim::PlainLines(),
      (std::vector<std::string>{"", "HEY! Can't Load \"vrasko.cfg\", which is the Config File!"}));
  ASSERT_EQ(sim::SpeakerLog().size(), 5u);
  EXPECT_EQ(sim::SpeakerLog()[0], "tone 800@12:00:00.000");
  EXPECT_EQ(sim::SpeakerLog()[4], "off@12:00:00.400");
}

class ReadAppConfigTest : public startup::StartupTest {};

TEST_F(ReadAppConfigTest, FillsDelayAdoptAndThanksLinesUntrimmed) {
  std::map<int, std::string> lines;
  for (int n = 1; n <= 24; ++n) {
    lines[n] = " line " + std::to_string(n) + " ";
  }
  sim::SetFile("vrasko.cfg", NumberedLines(24, lines));
  // The application reads its own file, whatever the kit was told.
  DoorState.ConfigFileName = sim::ToStr("other.cfg");
  ASSERT_EQ(sim::RunUntilHalt(ReadAppConfig), -1);
  // Exactly one entry: the file is opened once and read in a single pass.
  EXPECT_EQ(sim::OpenLog(), std::vector<std::string>{"vrasko.cfg"});
  EXPECT_EQ(Text(AppState.StepDelayText), " line 6 ");
  for (int n = 0; n < 10; ++n) {
    EXPECT_EQ(Text(AppState.AdoptLines[n]), " line " + std::to_string(n + 8) + " ");
  }
  for (int n = 0; n < 5; ++n) {
    EXPECT_EQ(Text(AppState.ThanksLines[n]), " line " + std::to_string(n + 19) + " ");
  }
  EXPECT_EQ(sim::OpenFileCount(), 0);
}

TEST_F(ReadAppConfigTest, ShortFileLeavesTheTextsEmptyAndLongLinesAreCut) {
  sim::SetFile("vrasko.cfg", NumberedLines(9, {{6, "25"}, {8, std::string(300, 'a')}, {9, "b"}}));
  ASSERT_EQ(sim::RunUntilHalt(ReadAppConfig), -1);
  EXPECT_EQ(Text(AppState.StepDelayText), "25");
  EXPECT_EQ(Text(AppState.AdoptLines[0]), std::string(255, 'a'));
  EXPECT_EQ(Text(AppState.AdoptLines[1]), "b");
  EXPECT_EQ(AppState.AdoptLines[2].len, 0);
  EXPECT_EQ(AppState.ThanksLines[4].len, 0);
}

TEST_F(ReadAppConfigTest, FileErrorsAreRunTimeErrors) {
  // Codes 5 and 2 are injected at opening and 100 at reading. The file exists in each case, so the
  // error comes from the injection alone, and the same number must appear as exit code and in the
  // message.
  const std::pair<bool, uint8_t> cases[] = {{true, 5}, {true, 2}, {false, 100}};
  for (const auto& [atOpen, error] : cases) {
    sim::Reset();
    sim::SetFile("vrasko.cfg", NumberedLines(23, {}));
    if (atOpen) {
      sim::SetOpenError("vrasko.cfg", error);
    } else {
      sim::SetReadError("vrasko.cfg", error);
    }
    EXPECT_EQ(sim::RunUntilHalt(ReadAppConfig), error);
    EXPECT_EQ(sim::PlainLines(),
              std::vector<std::string>{"Runtime error " + std::to_string(error)});
  }
}

}  // namespace
