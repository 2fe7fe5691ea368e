/*
 * Carries the program from its command line to its exit. Word 1 is the door's name or the help
 * switch, word 2 picks the screen and word 3 names the user list. The kit is started before the
 * configuration is read, and the lines must be in AppState before a screen is drawn, since the
 * screens take their texts from there.
 */
#include "app/app_config.h"
#include "app/app_state.h"
#include "app/screens.h"
#include "doorkit/door_start.h"
#include "doorkit/door_state.h"
#include "doorkit/output.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text_file.h"

AppStateRecord AppState;

namespace {

// Written as they stand, trailing blanks included.
constexpr const char* kHelpLines[] = {
    "         Welkmarra Version 1.0",
    "         ---------------------",
    " ",
    "/?   - This screen ",
    "/B#  - Sets the locked baud rate to #, ex. vrasko.exe /B57600 ",
    "/D?  - Path to where the Drop file is found, ex. vrasko.exe /Dc:\\bbs ",
    "/L   - Local Mode ",
    "/Nx  - x is the node number, ex. glinn.exe /N1 ",
    "/Hx  - Used for passing a hot OS/2 com handle to door",
};

// These go through PipeWriteLn, so their bars are colour codes, unlike the help lines, which are
// printed plain.
constexpr const char* kCommandLineError[] = {
    "|12Error in Command Line",
    "|14vrasko.exe ADOPT |15- If I'm to adopt the file |07or,",
    "|14vrasko.exe THANKS userlist.txt |15- If I'm to display Thanks",
};

// The first three lines of the user list; a name that does not open leaves
// them empty without a word.
void ReadUserList(const Str255& name) {
  // Only a name that FileExists rejects is passed over quietly; a failed open after that goes to
  // RunError.
  if (!FileExists(name)) {
    return;
  }
  TextFile file;
  const uint8_t error = TextOpen(&file, name);
  if (error != 0) {
    RunError(error);
  }
  for (Str255& line : AppState.UserLines) {
    TextReadLine(&file, &line);
  }
  TextClose(&file);
}

}  // namespace

void ShowHelp() {
  ConsoleClrScr();
  for (const char* line : kHelpLines) {
    ConsolePlainLine(StrOf(line), PlainLineKind::kReport);
  }
}

void AppMain() {
  const Str255 first = ArgWord(1);
  // Tested before DoorStart, so help needs neither a session nor the configuration file.
  if (StrEqual(UpperStr(first), "/?")) {
    ShowHelp();
    Halt(1);
  }
  AppState.DoorName = first;
  DoorState.ConfigFileName = StrOf("vrasko.cfg");
  DoorStart();
  ReadAppConfig();

  // Upper-casing the word lets "adopt" and "Adopt" match too.
  const Str255 modeWord = UpperStr(ArgWord(2));
  if (StrEqual(modeWord, "ADOPT")) {
    ShowAdoptScreen();
    RunProgressBar();
  } else if (StrEqual(modeWord, "THANKS")) {
    ReadUserList(ArgWord(3));
    ShowThanksScreen();
    MoveCursor(1, 23);
    PressEnter();
  } else {
    ConsoleLogNote(LogNote::kUnknownModeWord);
    ClearScreen();
    for (const char* line : kCommandLineError) {
      PipeWriteLn(StrOf(line));
    }
    MoveCursor(1, 23);
    PressEnter();
  }
  ClearScreen();
  Halt(0);
}

void ProgramMain() {
  DoorKitInit();
  AppMain();
}
