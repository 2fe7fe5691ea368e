/*
 * Turns the first four configuration lines into the sysop's name and the drop-file kind in
 * DoorState, and checks the rate without storing it. A file that cannot be opened goes to
 * FatalDoorError; an unlisted kind or rate shows its message for two seconds and ends with exit
 * code 1. The command line is scanned only after every check has passed, so no option can make up
 * for a bad line here.
 */
#include "doorkit/config_file.h"

#include "doorkit/door_options.h"
#include "doorkit/door_state.h"
#include "doorkit/fatal_error.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/text_file.h"

namespace {

constexpr const char* kRates[] = {"0", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};

// A value the sysop must correct: the bell and two seconds to read the lines.
[[noreturn]] void ConfigValueError(const Str255& first, const char* second) {
  ConsoleTextColor(12);
  ConsoleWriteChar(7);
  ConsolePlainLine(first);
  ConsolePlainLine(StrOf(second));
  DelayMs(2000);
  Halt(1);
}

// Expects trimmed, upper-case text. 0 can stand for no match because the kinds start at 1.
uint8_t DropKindOf(const Str255& kind) {
  if (StrEqual(kind, "LOCAL")) {
    return kDropLocal;
  }
  if (StrEqual(kind, "DOOR.SYS")) {
    return kDropDoorSys;
  }
  if (StrEqual(kind, "DORINFO.DEF")) {
    return kDropDorinfo;
  }
  if (StrEqual(kind, "DOOR32.SYS")) {
    return kDropDoor32;
  }
  return 0;
}

// Compares as text, not as numbers: "2400" passes, "02400" does not.
bool IsKnownRate(const Str255& rate) {
  for (const char* known : kRates) {
    if (StrEqual(rate, known)) {
      return true;
    }
  }
  return false;
}

}  // namespace

void ReadDoorConfig() {
  DoorState.SysopFirst = Str255{};
  DoorState.SysopLast = Str255{};
  DoorState.DropKind = kDropLocal;

  TextFile file;
  if (TextOpen(&file, DoorState.ConfigFileName) != 0) {
    Str255 message = StrOf("HEY! Can't Load \"");
    StrAppend(message, DoorState.ConfigFileName);
    StrAppend(message, "\", which is the Config File!");
    FatalDoorError(message);
  }
  Str255 lines[4];
  for (Str255& line : lines) {
    TextReadLine(&file, &line);
  }
  TextClose(&file);

  // Line 1 is free text for the sysop.
  Str255 sysop = TrimBoth(lines[1]);
  // Takes the first name off sysop, so what is left there becomes the last name.
  DoorState.SysopFirst = SplitAt(' ', sysop);
  DoorState.SysopLast = sysop;

  // Upper-cased so that "door.sys" in the file matches as well.
  const Str255 kind = UpperStr(TrimBoth(lines[2]));
  const uint8_t dropKind = DropKindOf(kind);
  if (dropKind == 0) {
    Str255 first = StrOf("The Drop file type you specified, \"");
    StrAppend(first, kind);
    StrAppend(first, "\", is not valid!");
    ConfigValueError(first, "Valid types are: LOCAL, DOOR.SYS and DORINFO.DEF.");
  }
  DoorState.DropKind = dropKind;

  if (!IsKnownRate(TrimBoth(lines[3]))) {
    Str255 first = StrOf("BPS Rate in config file, \"");
    StrAppend(first, DoorState.ConfigFileName);
    StrAppend(first, "\", is not valid!");
    ConfigValueError(first, "Valid rates are: 2400, 4800, 9600, 19200, 38400, 57600, and 115200.");
  }

  // Last, so the command line overrides the file.
  ScanDoorOptions();
}
