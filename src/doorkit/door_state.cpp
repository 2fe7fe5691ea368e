#include "doorkit/door_state.h"

#include "doorkit/config_file.h"
#include "doorkit/drop_files.h"
#include "doorkit/exit_idle.h"
#include "doorkit/fossil.h"
#include "doorkit/multitasker.h"
#include "doorkit/output.h"
#include "doorkit/status_line.h"
#include "platform/clock.h"
#include "platform/console.h"

DoorStateRecord DoorState;

void DoorKitInit() {
  DetectMultitasker();
  DoorState.Ansi.EmuFore = 15;
  DoorState.Ansi.EmuBack = 0;
  ConsoleTextColor(15);
  ConsoleTextBackground(0);
  DoorState.Ansi.EmuBold = false;
  DoorState.KeyPending = false;
  DoorState.ConfigFileName = StrOf("door.cfg");
  ResetIdleTimer();
}

void DoorStart() {
  DoorState.AnsiOn = false;
  DoorState.NodeNumber = 1;
  DoorState.ComPort = 0;
  DoorState.LocalMode = true;
  DoorState.PortOpen = false;

  // Installed before any file is read, so every start-up stop runs it.
  DoorState.PrevExitHandler = GetExitHandler();
  SetExitHandler(DoorExitProc);
  DoorState.StatusRedraw = true;

  ReadDoorConfig();

  ConsoleTextColor(7);
  ConsoleTextBackground(0);
  ConsoleClrScr();
  ConsoleWindow(1, 1, 80, 24);  // row 25 is the status line's

  // Taken before the log-in prompt: the sysop's time there counts.
  TimeOfDay now = GetTimeOfDay();
  DoorState.StartTime.hour = now.hour;
  DoorState.StartTime.minute = now.minute;
  DoorState.StartTime.second = now.second;

  ReadDropFile();

  if (!DoorState.LocalMode) {
    if (!FossilInit()) {
      FatalDoorError(StrOf("You need a FOSSIL DRIVER to run this DOOR!"));
    }
    DoorState.PortOpen = true;
  }

  DoorState.CurFore = 7;
  DoorState.CurBack = 0;
  if (DoorState.GraphicsLevel < 3) {
    DoorState.AnsiOn = false;
  } else {
    DoorState.AnsiOn = true;
    SetFore(StatusFore);
    SetBack(0);
  }
  if (DoorState.NodeNumber == 0) {
    DoorState.NodeNumber = 1;
  }
  if (DoorState.TimeAllowed > kTimeCapMinutes) {
    DoorState.TimeAllowed = kTimeCapMinutes;
  }
  UpdateStatusLine();
  ResetIdleTimer();
}

void ScanDoorOptions() {
  DoorState.DropPath = Str255{};
  const int count = ArgCount();
  for (int n = 1; n <= count; ++n) {
    const Str255 word = UpperStr(ArgWord(n));
    if (word.len < 2 || StrAt(word, 1) != '/') {
      continue;
    }
    const Str255 value = StrCopy(word, 3, kStr255Max);
    switch (StrAt(word, 2)) {
      case 'B':  // the rate always comes from the drop file
        break;
      case 'D':
        DoorState.DropPath = value;
        if (StrAt(value, value.len) != '\\') {
          StrAppendChar(DoorState.DropPath, '\\');
        }
        break;
      case 'L':
        DoorState.DropKind = kDropLocal;
        break;
      case 'N':
        DoorState.NodeNumber = static_cast<uint8_t>(StrToInt(value));
        break;
      default:  // every other letter (the help's /H too) is someone else's
        break;
    }
  }
}

void ReadDropFile() {
  DoorState.ConnectBaud = 0;
  // The platform learns the run's mode before anything is drawn for it.
  switch (DoorState.DropKind) {
    case kDropDoorSys:
      ReadDoorSys();
      ConsoleAttach(DoorState.LocalMode);
      break;
    case kDropDorinfo:
      ReadDorinfo();
      ConsoleAttach(DoorState.LocalMode);
      break;
    default:  // kDropLocal; the configuration check admits no other kind
      ConsoleAttach(true);
      LocalLogin();
      break;
  }
  // Drop files count ports from 1, the FOSSIL driver from 0.
  DoorState.ComPort = static_cast<int16_t>(DoorState.ComPort - 1);
  if (DoorState.NodeNumber == 0) {
    DoorState.NodeNumber = 1;
  }
}

void FatalDoorError(const Str255& message) {
  ConsoleTextColor(12);
  ConsolePlainLine(Str255{});
  ConsolePlainLine(message);
  for (int pair = 0; pair < 2; ++pair) {
    ConsoleSound(800);
    DelayMs(100);
    ConsoleSound(1000);
    DelayMs(100);
  }
  ConsoleNoSound();
  DelayMs(1000);
  Halt(1);
}
