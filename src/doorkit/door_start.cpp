#include "doorkit/door_start.h"

#include "doorkit/config_file.h"
#include "doorkit/door_options.h"
#include "doorkit/door_state.h"
#include "doorkit/drop_files.h"
#include "doorkit/exit_handler.h"
#include "doorkit/fatal_error.h"
#include "doorkit/fossil.h"
#include "doorkit/idle_timer.h"
#include "doorkit/multitasker.h"
#include "doorkit/output.h"
#include "doorkit/status_line.h"
#include "doorkit/supervision.h"
#include "doorkit/terminal_probe.h"
#include "platform/caller_link.h"
#include "platform/clock.h"
#include "platform/console.h"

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
  // The caller's character set: told (/U), or asked below once ANSI is known (/A).
  DoorState.CallerUtf8 = OptionWordGiven("/U");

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
    // Where waits sleep, "no room" (status AH bit 5) is a full output buffer
    // the platform can wait on, so sends wait for room supervised. A plain
    // DOS FOSSIL may set that bit only when its UART's holding register is
    // empty: there sends stay as they are and the driver waits.
    if (WaitsCanSleep()) {
      DoorState.OutputWaitTurn = WhileOutputWaits;
    }
  }

  DoorState.CurFore = 7;
  DoorState.CurBack = 0;
  if (DoorState.GraphicsLevel < 3) {
    DoorState.AnsiOn = false;
  } else {
    DoorState.AnsiOn = true;
    // Before the first byte of today's stream, so all of it follows the answer.
    if (!DoorState.LocalMode && !DoorState.CallerUtf8 && OptionWordGiven("/A")) {
      ProbeCallerTerminal();
    }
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

void ReadDropFile() {
  DoorState.ConnectBaud = 0;
  DoorState.CommType = kCommLocal;
  DoorState.CommHandle = 0;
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
    case kDropDoor32:
      ReadDoor32Sys();
      if (!DoorState.LocalMode) {
        CallerLinkNamed(DoorState.CommType, DoorState.CommHandle);
      }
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
