#include "platform/win/win_process.h"

#include <windows.h>

#include "platform/process.h"
#include "platform/win/caller_line.h"
#include "platform/win/console_window.h"
#include "platform/win/win_video.h"

namespace {

constinit uint8_t exitCode = 0;
constinit bool halting = false;

}  // namespace

bool WinHalting() {
  return halting;
}

uint8_t ExitCode() {
  return exitCode;
}

void EndProcessNow() {
  // A request to end that comes while the line is given back ends at once.
  static bool releasing = false;
  if (!releasing) {
    releasing = true;
    CallerLineRelease();
  }
  ConsoleWindowRestore();
  ExitProcess(exitCode);
}

void Halt(uint8_t code) {
  if (halting) {
    EndProcessNow();  // from inside the chain: the first code stands
  }
  halting = true;
  exitCode = code;
  RunExitChain();
  ScreenFinish();
  EndProcessNow();
}
