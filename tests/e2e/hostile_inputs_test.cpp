// Hostile files and command lines given to the built program: binary, huge,
// cut short and misplaced configuration files, drop files and user lists,
// and command lines of every size. Each gives its own message and exit code,
// or its screen, and none of their bytes reaches the sysop's terminal as a
// control sequence. The binary texts come from a fixed seed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "e2e/fault_tools.h"

namespace {

// Size of the pool in both tests that use RunPool. Each case starts a program of its own, so this
// bounds how many run side by side.
constexpr int kWorkers = 3;
constexpr size_t kMegabyte = 1 << 20;

const std::string kValidKinds = "Valid types are: LOCAL, DOOR.SYS and DORINFO.DEF.";
const std::string kBadRate = "BPS Rate in config file, \"vrasko.cfg\", is not valid!";
const std::string kValidRates =
    "Valid rates are: 2400, 4800, 9600, 19200, 38400, 57600, and 115200.";
// The program prints an empty line before this one and the next. It is left out here because
// ShowsLine looks for the line itself, right after a line break.
const std::string kNoConfig = "HEY! Can't Load \"vrasko.cfg\", which is the Config File!";
const std::string kNoDoorSys = "HEY! DOOR.SYS Can't be opened for input!";
// The start of the page's last line, so seeing it means that the page is up and the door waits for
// a key.
const std::string kPrompt = "To continue";

// A text is cut at 255 characters, never longer.
std::string BadKind(const std::string& kind) {
  // The words before the kind take 35 characters and those after it 16, so a kind of up to 204
  // characters appears whole. From a kind of 255 the cut keeps the first 220, and the closing
  // quote and "is not valid!" are gone.
  return ("The Drop file type you specified, \"" + kind + "\", is not valid!").substr(0, 255);
}

using droptext::Lines;

// The sample configuration's 23 lines, with the drop-file kind DOOR.SYS and
// no pause per bar step.
std::vector<std::string> ConfigLines() {
  std::vector<std::string> lines = SampleConfigLines();
  // Fixes the length at 23, so that line numbers up to 23 can be replaced in Config and in the
  // tests without a check.
  lines.resize(23);
  lines[2] = "DOOR.SYS";
  lines[5] = "0";
  return lines;
}

// The configuration with lines replaced (1-based number to text).
std::string Config(const std::vector<std::pair<int, std::string>>& set) {
  std::vector<std::string> lines = ConfigLines();
  for (const auto& [number, text] : set) {
    // The number must lie between 1 and 23; nothing checks it. {3, "DORINFO.DEF"} replaces
    // lines[2], the drop-file kind.
    lines[static_cast<size_t>(number - 1)] = text;
  }
  return Lines(lines);
}

// Bytes from a seeded generator, none of them in `banned`.
std::string RandomBytes(std::mt19937& gen, size_t n, const std::string& banned) {
  std::string out;
  while (out.size() < n) {
    const char c = static_cast<char>(gen() & 0xFF);
    if (banned.find(c) == std::string::npos) {
      out += c;
    }
  }
  return out;
}

// Banned where a binary text has to stay one line: a CR would end it, and the reader takes
// character 26 as the end of the file. LF stays allowed, since alone it does not end a line in a
// file whose lines end in CR LF.
const std::string kLineBreakers = std::string("\r\x1a", 2);  // CR and character 26

// What stands where the door looks for a file.
enum class Place { kMissing, kFile, kDirectory, kFifo, kEndlessDevice, kDanglingLink };

// `bytes` counts for kFile alone; Make ignores it for the other places. The default is a file that
// is not there.
struct FileShape {
  Place place = Place::kMissing;
  std::string bytes;
};

FileShape File(std::string bytes) {
  return {Place::kFile, std::move(bytes)};
}
FileShape Put(Place place) {
  return {place, ""};
}

// Puts the shape at `name` below the directory. Results of the system calls are not checked, so a
// shape that could not be made shows up as a failed case later.
void Make(const ScratchDir& dir, const std::string& name, const FileShape& shape) {
  const std::string path = dir.Path() + "/" + name;
  switch (shape.place) {
    case Place::kMissing:
      return;
    case Place::kFile:
      dir.Write(name, shape.bytes);
      return;
    case Place::kDirectory:
      // Writing a file below the name is what turns the name itself into a directory.
      dir.Write(name + "/inside", "COM1:\r\n");
      return;
    case Place::kFifo:
      dir.Write(name, "");  // makes the directories on the way
      // mkfifo and symlink fail on a name that exists, so the file written just to get its
      // directories has to go first.
      unlink(path.c_str());
      // Nothing ever opens this FIFO for writing. A program that simply opened it for reading
      // would block, and the test would see no exit within its wait.
      mkfifo(path.c_str(), 0644);
      return;
    case Place::kEndlessDevice:
      dir.Write(name, "");
      // The link leads to a device that gives zero bytes without end, so a program that reads up
      // to the end of the file, or up to a line break, would never finish.
      unlink(path.c_str());
      (void)!symlink("/dev/zero", path.c_str());
      return;
    case Place::kDanglingLink:
      dir.Write(name, "");
      unlink(path.c_str());
      (void)!symlink("nowhere/at/all", path.c_str());
      return;
  }
}

// A node with its files; the configuration is the sample unless replaced.
struct Node {
  // By default the configuration and the drop file are good and there is no user list. A case that
  // replaces one of them therefore knows which file caused the outcome.
  FileShape config = File(Config({}));
  FileShape doorSys = File(droptext::DoorSys());
  FileShape users;
  void MakeIn(const ScratchDir& dir) const {
    Make(dir, "vrasko.cfg", config);
    // The place must agree with the /D path that NodeWords adds. With a kMissing drop file the
    // directory node1 is not made either, so that path then leads nowhere.
    Make(dir, "node1/door.sys", doorSys);
    Make(dir, "users.txt", users);
  }
};

// The words with the node's drop path, unless they name a path of their own.
std::vector<std::string> NodeWords(const ScratchDir& dir, const std::vector<std::string>& words) {
  std::vector<std::string> all = words;
  for (const std::string& word : words) {
    // rfind with position 0 tests the start of the word only. "/DPPP..." is found, and a "/D" in
    // the middle of a word is not.
    if (word.rfind("/D", 0) == 0) {
      return all;
    }
  }
  all.push_back("/D" + dir.Path() + "/node1");
  return all;
}

// ---- start-up stops: the sysop's lines, started at a console

struct StopCase {
  std::string name;
  Node node;
  std::vector<std::string> words;  // before the /D option
  int code;                        // 0: the door started and its page is up
  std::vector<std::string> lines;  // shown in this order
};

struct StopOutcome {
  // A value that no case expects, so a slot that was never filled fails the comparison of exit
  // codes.
  int code = -2;
  std::string terminal;
  std::string stderrBytes;
  std::string missing;  // the first expected line not shown
  bool modesKept = false;
};

// Whether the sysop was shown a line, after `from`: before the run's mode is
// known a whole line of glyphs on standard error (a pipe here), after it a
// text on the page.
bool ShowsLine(const LineRun& run, const std::string& line, bool onPage, size_t* from) {
  if (onPage) {
    return run.SysopBytes().find(Glyphs(line), *from) != std::string::npos;
  }
  const std::string& bytes = run.StderrBytes();
  const std::string plain = Glyphs(line) + "\n";
  const size_t at = bytes.find(plain, *from);
  // The match has to begin a line. For "\nHEY! DOOR.SYS Can't be opened for input!\n" it is found
  // at 1, after the empty line, and `from` moves to 1 + 41 = 42, so the next expected line must
  // come later. A first match in the middle of a line counts as not shown.
  if (at == std::string::npos || (at > 0 && bytes[at - 1] != '\n')) {
    return false;
  }
  *from = at + plain.size();
  return true;
}

// Builds all inputs first, runs the cases in a pool where each worker writes only to its case's
// slot, and checks the slots afterwards in table order. A new case needs only a new row.
TEST(HostileStartup, EveryStopGivesItsLinesAndExitCodeAndOnlyGlyphsReachTheSysop) {
  std::mt19937 gen(20260415);
  // The kind is kept in a variable because it is needed twice, in the file and in the expected
  // message. Spaces and small letters are banned since the program trims the kind and puts it in
  // capitals, and the message would then differ from the bytes written.
  const std::string binaryKind =
      RandomBytes(gen, 150, kLineBreakers + " abcdefghijklmnopqrstuvwxyz");
  const std::string binaryConfig = RandomBytes(gen, 200, kLineBreakers) + "\r\n" +
                                   RandomBytes(gen, 200, kLineBreakers) + "\r\n" + binaryKind +
                                   "\r\n" + RandomBytes(gen, 4000, "");
  // The program reports this in capitals and cut short. The case expects "DOOR.SYS" and 247 X, 255
  // characters, of which BadKind's own cut leaves "DOOR.SYS" and 212 X.
  const std::string hugeKind = "door.sys" + std::string(kMegabyte, 'x');
  const std::string longPath(300, 'P');
  auto withConfig = [](FileShape config) {
    Node node;
    node.config = std::move(config);
    return node;
  };
  auto withDoorSys = [](FileShape doorSys) {
    Node node;
    node.doorSys = std::move(doorSys);
    return node;
  };
  // For the node number cases: this kind puts the number into the file name, which shows how it
  // wraps to one byte. -1 becomes 255, and 999 becomes 999 - 3 * 256 = 231.
  Node dorinfo;
  dorinfo.config = File(Config({{3, "DORINFO.DEF"}}));
  const std::vector<std::string> adopt = {"MyDoor", "ADOPT"};

  // Strings with a NUL inside are built with their length, or they would end at the NUL. "\x1a"
  // and "DOOR.SYS" are separate literals because the D would otherwise be read as one more hex
  // digit of the escape.
  const StopCase cases[] = {
      // The configuration file.
      {"empty configuration", withConfig(File("")), adopt, 1, {BadKind(""), kValidKinds}},
      {"binary configuration",
       withConfig(File(binaryConfig)),
       adopt,
       1,
       {BadKind(binaryKind), kValidKinds}},
      {"NUL after a valid kind",
       withConfig(File(Config({{3, std::string("DOOR.SYS\0", 9)}}))),
       adopt,
       1,
       {BadKind(std::string("DOOR.SYS\0", 9)), kValidKinds}},
      {"control sequences as the kind",
       withConfig(File(Config({{3, "\x1b]0;pwned\x07\x1b[2J\x9b\x85"}}))),
       adopt,
       1,
       {BadKind("\x1b]0;PWNED\x07\x1b[2J\x9b\x85"), kValidKinds}},
      {"character 26 before the kind",
       withConfig(File("free text\r\nMarta Quell\r\n\x1a"
                       "DOOR.SYS\r\n38400\r\n")),
       adopt,
       1,
       {BadKind(""), kValidKinds}},
      {"megabyte kind line",
       withConfig(File(Config({{3, hugeKind}}))),
       adopt,
       1,
       {BadKind("DOOR.SYS" + std::string(247, 'X')), kValidKinds}},
      {"megabyte rate line",
       withConfig(File(Config({{4, "38400" + std::string(kMegabyte, '0')}}))),
       adopt,
       1,
       {kBadRate, kValidRates}},
      {"control sequence as the rate",
       withConfig(File(Config({{4, "\x1b]0;x\x07"}}))),
       adopt,
       1,
       {kBadRate, kValidRates}},
      {"configuration is a directory", withConfig(Put(Place::kDirectory)), adopt, 1, {kNoConfig}},
      {"configuration is a FIFO", withConfig(Put(Place::kFifo)), adopt, 1, {kNoConfig}},
      {"configuration is an endless device",
       withConfig(Put(Place::kEndlessDevice)),
       adopt,
       1,
       {kNoConfig}},
      {"configuration is a dangling link",
       withConfig(Put(Place::kDanglingLink)),
       adopt,
       1,
       {kNoConfig}},
      // The drop file.
      {"no DOOR.SYS", withDoorSys(Put(Place::kMissing)), adopt, 1, {kNoDoorSys}},
      {"DOOR.SYS is a directory", withDoorSys(Put(Place::kDirectory)), adopt, 1, {kNoDoorSys}},
      {"DOOR.SYS is a FIFO", withDoorSys(Put(Place::kFifo)), adopt, 1, {kNoDoorSys}},
      {"DOOR.SYS is an endless device",
       withDoorSys(Put(Place::kEndlessDevice)),
       adopt,
       1,
       {kNoDoorSys}},
      // An empty DOOR.SYS is a local caller with no minutes left.
      {"empty DOOR.SYS", withDoorSys(File("")), adopt, 0, {"You ran out of time!"}},
      // Command lines.
      {"300-character drop path", Node{}, {"MyDoor", "ADOPT", "/D" + longPath}, 1, {kNoDoorSys}},
      {"node -1",
       dorinfo,
       {"MyDoor", "ADOPT", "/N-1"},
       1,
       {"HEY! DORINFO255.DEF Can't be opened for input!"}},
      {"node 999",
       dorinfo,
       {"MyDoor", "ADOPT", "/N999"},
       1,
       {"HEY! DORINFO231.DEF Can't be opened for input!"}},
  };
  const size_t count = sizeof cases / sizeof cases[0];
  // Sized before the pool starts, so that no slot moves while workers write to theirs.
  std::vector<StopOutcome> outcomes(count);
  RunPool(count, kWorkers, [&](size_t i) {
    const StopCase& c = cases[i];
    StopOutcome& o = outcomes[i];
    ScratchDir dir;
    c.node.MakeIn(dir);
    LineRunOptions options;
    options.atConsole = true;
    options.words = NodeWords(dir, c.words);
    LineRun run(dir, options);
    // No key is sent, so the program has to end by itself, even in the case where the door starts.
    // Output is read after the exit, when it is complete.
    o.code = run.WaitExit(8000);
    o.terminal = run.SysopBytes();
    o.stderrBytes = run.StderrBytes();
    // Kept across the lines of one case: the list of valid kinds has to follow the message about
    // the bad one.
    size_t from = 0;
    for (const std::string& line : c.lines) {
      if (!ShowsLine(run, line, c.code == 0, &from)) {
        o.missing = line;
        break;
      }
    }
    o.modesKept = SameModes(run.SysopModes(), run.SysopInitialModes());
  });
  for (size_t i = 0; i < count; ++i) {
    const StopCase& c = cases[i];
    const StopOutcome& o = outcomes[i];
    EXPECT_EQ(o.code, c.code) << c.name;
    EXPECT_EQ(o.missing, "") << c.name << ": not shown; the terminal got " << o.terminal
                             << ", standard error " << o.stderrBytes;
    EXPECT_EQ(TerminalFault(o.terminal), "") << c.name;
    // Which stream may carry text depends on whether the door started: then the page is on the
    // terminal and standard error stays empty, otherwise it is the other way round.
    if (c.code == 0) {
      EXPECT_EQ(o.stderrBytes, "") << c.name;
    } else {
      // A stop before the mode is known leaves the console alone.
      EXPECT_EQ(o.terminal, "") << c.name;
      EXPECT_EQ(FirstForeignControl(o.stderrBytes), "") << c.name;
    }
    EXPECT_TRUE(o.modesKept) << c.name;
  }
}

// ---- files the door can read, however broken: the caller is served

struct ServeCase {
  std::string name;
  Node node;
  std::vector<std::string> words;  // before the /D and /S options
  // Texts picked to prove that reading went on past the broken part, or that the page came up
  // without the file.
  std::vector<std::string> shown;  // on the sysop's view at the prompt
  // Texts that would appear only if the door had read what it should pass over.
  std::vector<std::string> absent;
};

struct ServeOutcome {
  bool prompted = false;
  int code = -2;
  std::string stderrBytes;
  std::string terminal;
  std::string missing;
  std::string present;
  bool modesKept = false;
};

// Each case waits for the page on both sides, looks at the sysop's view, answers the prompt and
// expects a normal end. As in the start-up test, workers only fill their slots and the checks
// follow.
TEST(HostileFiles, BrokenButReadableFilesStillServeTheCaller) {
  std::mt19937 gen(20260416);
  // The generator is taken by reference, so each call goes on where the last one stopped and no
  // two texts are the same stretch of bytes.
  auto binary = [&gen](size_t n) { return RandomBytes(gen, n, kLineBreakers); };
  const std::vector<std::string> config = ConfigLines();
  const std::string firstAdoptLine = "This board keeps a door nobody looks after any more.";
  const std::string secondAdoptLine =
      "Its author is long gone, the source is lost, and the high scores";

  std::string crOnly = Lines(config, "\r");
  std::string lfOnly = Lines(config, "\n");
  std::vector<std::string> hugeFirst = config;
  hugeFirst[0] = std::string(kMegabyte, '#');
  std::vector<std::string> freeLinesBinary = config;
  for (int n : {1, 5, 7, 18}) {
    freeLinesBinary[static_cast<size_t>(n - 1)] = binary(300);
  }
  freeLinesBinary[7] = binary(2000);  // the first adopt line
  std::vector<std::string> endsAfterKit(config.begin(), config.begin() + 4);
  // Four good lines, then character 26, then a whole configuration. The door must start from the
  // four lines, and the adopt text behind the mark must not appear.
  const std::string endsEarly = Lines(endsAfterKit) + "\x1a" + Lines(config);

  auto doorSys = [](const std::string& name) { return droptext::DoorSys({{10, name}}); };
  droptext::LineChanges binaryLines;
  for (int n : {2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18}) {
    binaryLines[n] = binary(400);
  }
  // The length is given because the text has a NUL inside. The case looks for the 12 bytes before
  // that NUL, shown as glyphs.
  const std::string hostileName = std::string("\x1b]0;pwned\x07\x9b\x85\x00Joe", 15);

  // A door name of 255 characters, pipe codes and escape sequences.
  std::string doorName;
  // Each pass adds 32 characters, so the loop ends after 8 passes at 256, and the resize takes off
  // the last bar to leave 255.
  while (doorName.size() < 255) {
    doorName += "|01|16|CR|99|\x1b[2J\x1b[25;1H\x1b]0;t\x07\x9b|";
  }
  doorName.resize(255);
  std::vector<std::string> manyWords = {"MyDoor", "ADOPT"};
  // Every fortieth word is 300 letters long (i = 0 gives a's, i = 40 gives o's), the others are
  // short, such as "w1". The /D and /S options are added behind all of them, so the door finds its
  // drop file only if it reads the words to the end.
  for (int i = 0; i < 400; ++i) {
    if (i % 40 == 0) {
      manyWords.emplace_back(300, static_cast<char>('a' + i % 26));
    } else {
      manyWords.emplace_back("w");
      manyWords.back() += std::to_string(i);
    }
  }

  const std::string users = "First One\r\nSecond Two\r\nThird Three\r\n";
  auto withConfig = [](std::string bytes) {
    Node node;
    node.config = File(std::move(bytes));
    return node;
  };
  auto withDoorSys = [](std::string bytes) {
    Node node;
    node.doorSys = File(std::move(bytes));
    return node;
  };
  // Takes a shape and not bytes, unlike the two above, because some user lists are directories,
  // FIFOs or devices.
  auto withUsers = [](FileShape shape) {
    Node node;
    node.users = std::move(shape);
    return node;
  };
  const std::vector<std::string> adopt = {"MyDoor", "ADOPT"};
  const std::vector<std::string> thanks = {"MyDoor", "THANKS", "users.txt"};
  // Stands on the THANKS page whatever the list holds, so it is what the cases with an unusable
  // list can look for.
  const std::string adopted = "The door MyDoor was Adopted!!";

  const ServeCase cases[] = {
      // Configuration files.
      {"configuration with CR alone", withConfig(crOnly), adopt, {firstAdoptLine}, {}},
      {"configuration with LF alone", withConfig(lfOnly), adopt, {firstAdoptLine}, {}},
      {"megabyte first line", withConfig(Lines(hugeFirst)), adopt, {firstAdoptLine}, {}},
      {"binary free lines and adopt line",
       withConfig(Lines(freeLinesBinary)),
       adopt,
       {secondAdoptLine},
       {}},
      {"character 26 after the kit's lines",
       withConfig(endsEarly),
       adopt,
       {"Adopt the door: MyDoor"},
       {firstAdoptLine}},
      // Drop files.
      {"DOOR.SYS with LF alone",
       withDoorSys(Lines(droptext::DoorSysLines(), "\n")),
       adopt,
       {"Joe Caller"},
       {}},
      {"DOOR.SYS with binary unused lines",
       withDoorSys(droptext::DoorSys(binaryLines)),
       adopt,
       {"Joe Caller"},
       {}},
      {"control bytes in the caller's name",
       withDoorSys(doorSys(hostileName + std::string(kMegabyte, 'e'))),
       adopt,
       {Glyphs("\x1b]0;pwned\x07\x9b\x85")},
       {}},
      // User lists.
      {"user list with LF alone",
       withUsers(File("First One\nSecond Two\nThird Three\n")),
       thanks,
       {"First One", "Second Two", "Third Three"},
       {}},
      {"user list with CR alone",
       withUsers(File("First One\rSecond Two\rThird Three\r")),
       thanks,
       {"First One", "Second Two", "Third Three"},
       {}},
      {"user list with a megabyte first line",
       withUsers(File(std::string("\x1b]0;x\x07\x9b", 7) + std::string(kMegabyte, 'A') + "\r\n" +
                      "Second Two\r\nThird Three\r\n")),
       thanks,
       {"Second Two", "Third Three"},
       {}},
      {"binary user list", withUsers(File(binary(3000))), thanks, {adopted}, {}},
      {"user list is a directory", withUsers(Put(Place::kDirectory)), thanks, {adopted}, {}},
      {"user list is a FIFO", withUsers(Put(Place::kFifo)), thanks, {adopted}, {}},
      {"user list is an endless device",
       withUsers(Put(Place::kEndlessDevice)),
       thanks,
       {adopted},
       {}},
      {"user list named in 300 characters",
       withUsers(File(users)),
       {"MyDoor", "THANKS", std::string(300, 'u')},
       {adopted},
       {"First One"}},
      // Command lines.
      {"door name of pipe codes and escapes", Node{}, {doorName, "ADOPT"}, {"Joe Caller"}, {}},
      {"hundreds of words", Node{}, manyWords, {"Adopt the door: MyDoor"}, {}},
  };
  const size_t count = sizeof cases / sizeof cases[0];
  std::vector<ServeOutcome> outcomes(count);
  RunPool(count, kWorkers, [&](size_t i) {
    const ServeCase& c = cases[i];
    ServeOutcome& o = outcomes[i];
    ScratchDir dir;
    c.node.MakeIn(dir);
    LineRunOptions options;
    options.words = NodeWords(dir, c.words);
    options.words.push_back("/S");
    options.sysopTerminal = true;
    LineRun run(dir, options);
    // The second wait is skipped when the first fails, so a door that never came up costs one wait
    // and not two.
    o.prompted = run.WaitForCaller(kPrompt) && run.WaitForSysop(kPrompt);
    // The page may reach the view in more than one write after the prompt.
    for (const std::string& text : c.shown) {
      // After the first missing text the others are not waited for, which keeps a failing case
      // short and reports the text that matters.
      if (o.missing.empty() && !run.WaitForSysop(text, 2000)) {
        o.missing = text;
      }
    }
    // Checked after the waits above: on a view that is still empty, every absent text would pass.
    for (const std::string& text : c.absent) {
      if (o.present.empty() && run.Sysop().Contains(text)) {
        o.present = text;
      }
    }
    // Answers the prompt. The door waits for this key, and the exit code 0 below depends on it.
    run.SendCaller("\r");
    o.code = run.WaitExit(5000);
    o.stderrBytes = run.StderrBytes();
    o.terminal = run.SysopBytes();
    o.modesKept = SameModes(run.SysopModes(), run.SysopInitialModes());
  });
  for (size_t i = 0; i < count; ++i) {
    const ServeCase& c = cases[i];
    const ServeOutcome& o = outcomes[i];
    EXPECT_TRUE(o.prompted) << c.name << ": " << o.stderrBytes;
    EXPECT_EQ(o.missing, "") << c.name << ": not on the sysop's view";
    EXPECT_EQ(o.present, "") << c.name << ": on the sysop's view";
    EXPECT_EQ(o.code, 0) << c.name;
    // Binary bytes hold LFs with no CR before them: the board's log says
    // the file mixes line ends, in one line, and nothing else.
    const bool mixed = std::string(c.name) == "binary free lines and adopt line" ||
                       std::string(c.name) == "DOOR.SYS with binary unused lines";
    // The two names must match the table's rows letter for letter. A row renamed only there would
    // fall into the other branch, where its log line counts as a failure.
    if (mixed) {
      EXPECT_EQ(Occurrences(o.stderrBytes, "\n"), 1u) << c.name << ": " << o.stderrBytes;
      EXPECT_NE(o.stderrBytes.find(" mixes line ends: "), std::string::npos) << c.name;
    } else {
      EXPECT_EQ(o.stderrBytes, "") << c.name;
    }
    EXPECT_EQ(TerminalFault(o.terminal), "") << c.name;
    EXPECT_TRUE(o.modesKept) << c.name;
  }
}

// ---- files that cannot be read

TEST(HostileFiles, UnreadableFilesAreReportedAsNotThere) {
  // Tries on a file of its own whether mode 0 keeps this user out. For root it does not, and the
  // door would then read the files and every expectation below would be wrong.
  ScratchDir probe;
  probe.Write("probe", "x");
  const std::string path = probe.Path() + "/probe";
  chmod(path.c_str(), 0);
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd >= 0) {
    close(fd);
    GTEST_SKIP() << "this user reads files whatever their mode (root): no file is unreadable";
  }
  struct Case {
    const char* name;
    const char* file;
    std::vector<std::string> words;
    int code;
    std::string shown;
  } cases[] = {
      {"configuration", "vrasko.cfg", {"MyDoor", "ADOPT"}, 1, kNoConfig},
      {"DOOR.SYS", "node1/door.sys", {"MyDoor", "ADOPT"}, 1, kNoDoorSys},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    Node{}.MakeIn(dir);
    // The mode is taken away only after the files are written, and from one file per case, so the
    // message shown belongs to that file.
    chmod((dir.Path() + "/" + c.file).c_str(), 0);
    LineRunOptions options;
    options.atConsole = true;
    options.words = NodeWords(dir, c.words);
    LineRun run(dir, options);
    EXPECT_EQ(run.WaitExit(8000), c.code) << c.name;
    size_t from = 0;
    EXPECT_TRUE(ShowsLine(run, c.shown, false, &from)) << c.name << ": " << run.SysopBytes();
  }
  // An unreadable user list reads as no list.
  ScratchDir dir;
  Node node;
  node.users = File("First One\r\n");
  node.MakeIn(dir);
  chmod((dir.Path() + "/users.txt").c_str(), 0);
  LineRunOptions options;
  options.words = NodeWords(dir, {"MyDoor", "THANKS", "users.txt", "/S"});
  options.sysopTerminal = true;
  LineRun run(dir, options);
  // Stops the test if the page never comes, because the next check would pass on an empty view.
  ASSERT_TRUE(run.WaitForSysop(kPrompt)) << run.StderrBytes();
  EXPECT_FALSE(run.Sysop().Contains("First One"));
  run.SendCaller("\r");
  EXPECT_EQ(run.WaitExit(), 0);
}

}  // namespace
