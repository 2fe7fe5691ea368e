// The Windows program's entry: the command line kept, the console's requests
// served, then the door itself.
#include "platform/console.h"
#include "platform/hosted/command_line.h"
#include "platform/process.h"
#include "platform/win/caller_line.h"
#include "platform/win/console_control.h"
#include "platform/win/console_window.h"
#include "platform/win/win_wait.h"

int main(int argc, char** argv) {
  CommandLineSet(argc, argv);
  InstallConsoleControl();
  CallerLineUseWait(WinWait);
  ConsoleWindowOpen();
  ConsoleInit();
  ProgramMain();
}
