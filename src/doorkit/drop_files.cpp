#include "doorkit/drop_files.h"

#include "doorkit/door_state.h"
#include "doorkit/fatal_error.h"
#include "doorkit/output.h"
#include "platform/console.h"
#include "platform/text_file.h"

namespace {

// Count of decimal digits at the start of s.
int LeadingDigits(const Str255& s) {
  int count = 0;
  while (count < s.len && s.text[count] >= '0' && s.text[count] <= '9') {
    ++count;
  }
  return count;
}

// DOOR.SYS line 1, "COM1:". A port of two digits or more, optionally followed
// by one colon, is read whole: the one-digit rule would turn "COM10:" into
// "1:", no number, and so a live caller on port 10 into a local run.
int16_t DoorSysPort(const Str255& line) {
  Str255 rest = line;
  StrDelete(rest, 1, 3);
  const int digits = LeadingDigits(rest);
  const bool colonOnly = digits + 1 == rest.len && StrAt(rest, rest.len) == ':';
  if (digits >= 2 && (digits == rest.len || colonOnly)) {
    return StrToInt(StrCopy(rest, 1, digits));
  }
  StrDelete(rest, 2, 1);
  return StrToInt(rest);
}

// DORINFOn.DEF line 4, "COM1". The fourth character is the port, unless the
// line from there on is two digits or more ("COM10"): then all of them, for
// the same reason as in DOOR.SYS.
int16_t DorinfoPort(const Str255& line) {
  const Str255 rest = StrCopy(line, 4, kStr255Max);
  const int digits = LeadingDigits(rest);
  if (digits >= 2 && digits == rest.len) {
    return StrToInt(rest);
  }
  return StrToInt(StrCopy(line, 4, 1));
}

// DORINFOn.DEF line 5, "2400 BAUD,N,8,1": the text before "BAUD" less its
// last character; no "BAUD" (as in "LOCAL") reads as rate 0.
uint16_t DorinfoRate(const Str255& line) {
  const Str255 upper = UpperStr(line);
  const int baudAt = StrPos("BAUD", upper);
  if (baudAt < 3) {
    return 0;
  }
  Str255 rate = StrCopy(upper, 1, baudAt - 2);
  if (StrAt(rate, 1) == ' ') {
    StrDelete(rate, 1, 1);
  }
  return static_cast<uint16_t>(StrToInt(rate));
}

uint8_t DorinfoGraphics(const Str255& line) {
  const uint8_t level = static_cast<uint8_t>(StrToInt(TrimBoth(line)));
  switch (level) {
    case 0:
      return 1;
    case 1:
      return 3;
    case 2:
      return 5;
    default:
      return level;  // 3 and more are ANSI to the start-up
  }
}

// Minutes left as a 32-bit number: above the cap it is the cap, otherwise its
// low 16 bits (a negative count is left for the time limit to end).
int16_t MinutesLeftOf(const Str255& line) {
  const int32_t minutes = StrToLong(line);
  return minutes > kTimeCapMinutes ? kTimeCapMinutes : static_cast<int16_t>(minutes);
}

// DOOR32.SYS line 10: 0 is plain text, 1 to 4 (ANSI, Avatar, RIP, full
// graphics) are all shown as ANSI, the one graphics mode the door draws.
// Anything else is plain text: an unknown terminal is safest without escapes.
uint8_t Door32Graphics(const Str255& line) {
  const int32_t emulation = StrToLong(line);
  return emulation >= 1 && emulation <= 4 ? 3 : 1;
}

// Opens DropPath + leaf, or stops the door naming leaf without the path.
void OpenDropFile(TextFile* file, const Str255& leaf) {
  Str255 name = DoorState.DropPath;
  StrAppend(name, leaf);
  if (TextOpen(file, name) != 0) {
    Str255 message = StrOf("HEY! ");
    StrAppend(message, leaf);
    StrAppend(message, " Can't be opened for input!");
    FatalDoorError(message);
  }
}

}  // namespace

void ReadDoorSys() {
  TextFile file;
  OpenDropFile(&file, StrOf("DOOR.SYS"));
  Str255 line;
  for (int number = 1; number <= 20; ++number) {
    TextReadLine(&file, &line);
    switch (number) {
      case 1:
        DoorState.ComPort = DoorSysPort(line);
        DoorState.LocalMode = DoorState.ComPort == 0;
        break;
      case 5:
        DoorState.ConnectBaud = static_cast<uint16_t>(StrToInt(line));
        break;
      case 10:
        DoorState.UserName = line;
        break;
      case 19:
        DoorState.TimeAllowed = MinutesLeftOf(line);
        break;
      case 20:
        if (StrEqual(line, "GR")) {
          DoorState.GraphicsLevel = 3;
        } else if (StrEqual(line, "RIP")) {
          DoorState.GraphicsLevel = 5;
        } else {
          DoorState.GraphicsLevel = 1;
        }
        break;
      default:
        break;
    }
  }
  TextClose(&file);
}

void ReadDorinfo() {
  Str255 leaf = StrOf("DORINFO");
  StrAppend(leaf, WordToStr(DoorState.NodeNumber));
  StrAppend(leaf, ".DEF");
  TextFile file;
  OpenDropFile(&file, leaf);
  DoorState.LocalMode = false;
  Str255 line;
  Str255 first{};
  Str255 last{};
  for (int number = 1; number <= 12; ++number) {
    TextReadLine(&file, &line);
    switch (number) {
      case 4:
        DoorState.ComPort = DorinfoPort(line);
        if (DoorState.ComPort == 0) {
          DoorState.LocalMode = true;
        }
        break;
      case 5:
        DoorState.ConnectBaud = DorinfoRate(line);
        if (DoorState.ConnectBaud == 0) {
          DoorState.LocalMode = true;
        }
        break;
      case 7:
        first = line;
        break;
      case 8:
        last = line;
        break;
      case 10:
        DoorState.GraphicsLevel = DorinfoGraphics(line);
        break;
      case 12:
        DoorState.TimeAllowed = StrToInt(TrimBoth(line));
        break;
      default:
        break;
    }
  }
  TextClose(&file);
  DoorState.UserName = first;
  if (last.len > 0) {
    StrAppendChar(DoorState.UserName, ' ');
    StrAppend(DoorState.UserName, last);
  }
}

void ReadDoor32Sys() {
  TextFile file;
  OpenDropFile(&file, StrOf("DOOR32.SYS"));
  Str255 line;
  for (int number = 1; number <= 11; ++number) {
    TextReadLine(&file, &line);
    switch (number) {
      case 1: {
        const int32_t type = StrToLong(line);
        DoorState.CommType = kCommLocal;
        if (type == kCommSerial || type == kCommTelnet) {
          DoorState.CommType = static_cast<uint8_t>(type);
        }
        DoorState.LocalMode = DoorState.CommType == kCommLocal;
        break;
      }
      case 2:
        // The COM number on DOS (lowered to the FOSSIL port as the other
        // kinds' ports are); the platform takes the whole handle from here.
        DoorState.CommHandle = StrToLong(line);
        DoorState.ComPort = StrToInt(line);
        break;
      case 3:
        DoorState.ConnectBaud = static_cast<uint16_t>(StrToInt(line));
        break;
      case 6:
        DoorState.UserName = line;
        break;
      case 9:
        DoorState.TimeAllowed = MinutesLeftOf(line);
        break;
      case 10:
        DoorState.GraphicsLevel = Door32Graphics(line);
        break;
      case 11:
        // Only for the status line: the door keeps no per-node files.
        if (!DoorState.NodeGiven) {
          DoorState.NodeNumber = static_cast<uint8_t>(StrToInt(line));
        }
        break;
      default:  // 4 board name, 5 user record, 7 alias, 8 security level
        break;
    }
  }
  TextClose(&file);
}

void LocalLogin() {
  // Only a door name that is a positive number names the node.
  const int16_t node = StrToInt(ArgWord(1));
  if (node > 0) {
    DoorState.NodeNumber = static_cast<uint8_t>(node);
  }
  DoorState.LocalMode = true;
  DoorState.GraphicsLevel = 3;
  DoorState.AnsiOn = true;
  DoorState.TimeAllowed = 120;

  ConsoleWriteLn();
  PipeWriteLn(StrOf("|09Running door locally|11...."));
  Str255 prompt = StrOf("|11Enter your name |03[|05hit enter for ");
  StrAppend(prompt, DoorState.SysopFirst);
  PipeWrite(prompt);
  if (DoorState.SysopLast.len > 0) {
    Str255 tail = StrOf(" ");
    StrAppend(tail, DoorState.SysopLast);
    StrAppend(tail, "|03]");
    PipeWriteLn(tail);
  } else {
    PipeWriteLn(StrOf("|03]"));
  }
  PipeWrite(StrOf("|15>|07 "));

  Str255 typed;
  ConsoleReadLine(&typed);
  typed = TrimBoth(typed);
  if (typed.len > 0) {
    DoorState.SysopFirst = SplitAt(' ', typed);
    DoorState.SysopLast = typed;
  }
  DoorState.UserName = DoorState.SysopFirst;
  if (DoorState.SysopLast.len > 0) {
    StrAppendChar(DoorState.UserName, ' ');
    StrAppend(DoorState.UserName, DoorState.SysopLast);
  }
}
