// Arbitrary bytes as vrasko.cfg, DOOR.SYS, DOOR32.SYS and DORINFOn.DEF through the door's
// start as the entry runs it: DoorKitInit, DoorStart (configuration, options,
// drop file or local log-in, port, status line), then ReadAppConfig. Any
// contents end in a ready door, a start-up stop (exit code 1), a read error's
// stop (its DOS number) or, with no minutes left, time up (exit code 0);
// never a crash, never a file left open.
// After a normal return the fields obey the kit's rules, and every line the
// door keeps equals that line as an independent reading of the file gives it.
//
// Input: flags, options, node byte, then up to four parts split at "\xff\xff":
// the configuration (after the kit's four lines when flags bits 0-1 choose a
// kind), DOOR.SYS, DORINFOn.DEF, and more command-line words (split at
// blanks, after the options below).
//   flags bits 0-1: 0 the configuration is the first part alone; 1 LOCAL,
//                   2 DOOR.SYS, 3 DORINFO.DEF as line 3, rate 0, LF line ends
//                   when bit 2 is set
//         bit 3:    with kind 2, DOOR32.SYS as line 3 and the second part
//                   is DOOR32.SYS
//         bits 5-6: a read error (DOS 100) in 1 the configuration, 2 DOOR.SYS
//                   (or DOOR32.SYS), 3 DORINFOn.DEF
//         bit 7:    no drop files at all
//   options bit 0 /L, bit 1 /DC:\BBS, bit 2 /N<node byte>, bit 3 /B38400
#include <cstdint>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "app/app_state.h"
#include "doorkit/door_start.h"
#include "doorkit/door_state.h"
#include "page_guard.h"
#include "sim/sim.h"

namespace {

using guard::Require;

constexpr uint8_t kReadError = 100;

// The line rule, read independently of the door's reader: a CR ends a line and
// an LF right after it belongs to that end; a file without any CR ends its
// lines at LF; character 26 ends the file; a line keeps 255 characters.
std::vector<std::string> DosLines(const std::string& file) {
  const std::string bytes = file.substr(0, file.find('\x1a'));
  const bool lfEnds = bytes.find('\r') == std::string::npos;
  const char end = lfEnds ? '\n' : '\r';
  std::vector<std::string> lines;
  std::string line;
  size_t i = 0;
  while (i < bytes.size()) {
    const char ch = bytes[i++];
    if (ch != end) {
      line += ch;
      continue;
    }
    lines.push_back(line.substr(0, 255));
    line.clear();
    if (!lfEnds && i < bytes.size() && bytes[i] == '\n') {
      ++i;
    }
  }
  if (!line.empty()) {
    lines.push_back(line.substr(0, 255));
  }
  return lines;
}

// Line n from 1; missing lines are empty.
std::string LineOf(const std::vector<std::string>& lines, size_t n) {
  return n <= lines.size() ? lines[n - 1] : std::string();
}

std::string Text(const Str255& s) {
  return sim::ToString(s);
}

std::vector<std::string> Parts(const uint8_t* data, size_t size) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (parts.size() < 4 && data[i] == 0xFF && i + 1 < size && data[i + 1] == 0xFF) {
      parts.emplace_back();
      ++i;
      continue;
    }
    parts.back() += static_cast<char>(data[i]);
  }
  parts.resize(4);
  return parts;
}

// kind 4 is DOOR32.SYS.
std::string KitLines(int kind, bool lfEnds) {
  const char* kinds[] = {"LOCAL", "DOOR.SYS", "DORINFO.DEF", "DOOR32.SYS"};
  const std::string end = lfEnds ? "\n" : "\r\n";
  return "fuzz" + end + "Sam Sysop" + end + kinds[kind - 1] + end + "0" + end;
}

// The fields of a door that came up, against the files it read.
void CheckReadyDoor(const std::string& config, const std::string& doorSys,
                    const std::string& dorinfo, bool localOption) {
  const DoorStateRecord& d = DoorState;
  Require(d.TimeAllowed <= 999, "TimeAllowed capped at 999");
  Require(d.NodeNumber >= 1, "NodeNumber at least 1");
  Require(d.DropPath.len == 0 || d.DropPath.text[d.DropPath.len - 1] == '\\',
          "DropPath empty or ending in a backslash");
  Require(d.AnsiOn == (d.GraphicsLevel >= 3), "ANSI on exactly from graphics level 3");
  Require(d.PortOpen == !d.LocalMode, "the port open exactly in remote mode");
  Require(d.DropKind >= kDropLocal && d.DropKind <= kDropDoor32, "a known drop-file kind");
  Require(!localOption || d.DropKind == kDropLocal, "/L chooses the local log-in");
  Require(StrPos(' ', d.SysopFirst) == 0, "the sysop's first name holds no blank");

  const std::vector<std::string> cfg = DosLines(config);
  Require(Text(AppState.StepDelayText) == LineOf(cfg, 6), "step delay is line 6");
  for (size_t i = 0; i < 10; ++i) {
    Require(Text(AppState.AdoptLines[i]) == LineOf(cfg, 8 + i), "adopt lines are lines 8-17");
  }
  for (size_t i = 0; i < 5; ++i) {
    Require(Text(AppState.ThanksLines[i]) == LineOf(cfg, 19 + i), "thanks lines are 19-23");
  }

  std::string name;
  if (d.DropKind == kDropDoorSys) {
    const std::vector<std::string> lines = DosLines(doorSys);
    name = LineOf(lines, 10);
    const std::string graphics = LineOf(lines, 20);
    const int level = graphics == "GR" ? 3 : graphics == "RIP" ? 5 : 1;
    Require(d.GraphicsLevel == level, "DOOR.SYS graphics level from line 20");
  } else if (d.DropKind == kDropDoor32) {
    const std::vector<std::string> lines = DosLines(doorSys);
    name = LineOf(lines, 6);
    // Only the plain forms are checked here; the table tests hold the rest.
    const std::string type = LineOf(lines, 1);
    if (type == "1" || type == "2") {
      Require(!d.LocalMode, "DOOR32.SYS types 1 and 2 are a remote caller");
    } else if (type == "0" || type.empty() || type == "3") {
      Require(d.LocalMode, "DOOR32.SYS other types are a local caller");
    }
    const std::string emulation = LineOf(lines, 10);
    if (emulation.size() == 1 && emulation[0] >= '0' && emulation[0] <= '9') {
      const int level = emulation[0] >= '1' && emulation[0] <= '4' ? 3 : 1;
      Require(d.GraphicsLevel == level, "DOOR32.SYS graphics level from line 10");
    }
  } else if (d.DropKind == kDropDorinfo) {
    const std::vector<std::string> lines = DosLines(dorinfo);
    name = LineOf(lines, 7);
    if (!LineOf(lines, 8).empty()) {
      name += " " + LineOf(lines, 8);
    }
  } else {
    Require(d.LocalMode, "a local log-in runs in local mode");
    name = Text(d.SysopFirst);
    if (d.SysopLast.len > 0) {
      name += " " + Text(d.SysopLast);
    }
  }
  Require(Text(d.UserName) == name.substr(0, 255), "the caller's name as the files give it");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) {
    return 0;
  }
  const uint8_t flags = data[0];
  const uint8_t options = data[1];
  const uint8_t node = data[2];
  const std::vector<std::string> parts = Parts(data + 3, size - 3);

  sim::Reset();
  guard::Reset(false);
  int kind = flags & 3;
  if (kind == 2 && (flags & 8) != 0) {
    kind = 4;
  }
  const std::string config = kind == 0 ? parts[0] : KitLines(kind, (flags & 4) != 0) + parts[0];
  sim::SetFile("vrasko.cfg", config);

  std::vector<std::string> words = {"MyDoor"};
  std::string dir;
  if ((options & 1) != 0) {
    words.push_back("/L");
  }
  if ((options & 2) != 0) {
    words.push_back("/dc:\\bbs");
    dir = "C:\\BBS\\";
  }
  if ((options & 4) != 0) {
    words.push_back("/N" + std::to_string(node));
  }
  if ((options & 8) != 0) {
    words.push_back("/B38400");
  }
  size_t from = 0;
  while (from < parts[3].size()) {
    size_t blank = parts[3].find(' ', from);
    if (blank == std::string::npos) {
      blank = parts[3].size();
    }
    if (blank > from) {
      words.push_back(parts[3].substr(from, blank - from));
    }
    from = blank + 1;
  }
  const int nodeRead = (options & 4) != 0 ? node : 1;
  const std::string doorSysName = dir + (kind == 4 ? "DOOR32.SYS" : "DOOR.SYS");
  const std::string dorinfoName = dir + "DORINFO" + std::to_string(nodeRead) + ".DEF";
  if ((flags & 0x80) == 0) {
    sim::SetFile(doorSysName, parts[1]);
    sim::SetFile(dorinfoName, parts[2]);
  }
  switch (flags >> 5 & 3) {
    case 1:
      sim::SetReadError("vrasko.cfg", kReadError);
      break;
    case 2:
      sim::SetReadError(doorSysName, kReadError);
      break;
    case 3:
      sim::SetReadError(dorinfoName, kReadError);
      break;
    default:
      break;
  }
  sim::SetArgs(words);

  const int code = sim::RunUntilHalt([] {
    DoorKitInit();
    DoorState.ConfigFileName = StrOf("vrasko.cfg");
    DoorStart();
    ReadAppConfig();
  });
  // No minutes left (a drop file may say 0 or less): the first status line
  // ends the run as time up.
  const bool timeUp =
      code == 0 && !sim::PlainLines().empty() && sim::PlainLines().back() == "You ran out of time!";
  Require(code == -1 || code == 1 || code == kReadError || timeUp,
          "a ready door or a documented stop");
  Require(sim::OpenFileCount() == 0, "every file closed");
  if (code != -1) {
    Require(!sim::PlainLines().empty(), "a stop says why on the console");
    return 0;
  }
  CheckReadyDoor(config, parts[1], parts[2], (options & 1) != 0);
  return 0;
}
