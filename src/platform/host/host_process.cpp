// The Linux program's end: Halt (platform/process.h) runs the exit chain,
// then shows the last page, releases the caller's line, gives everything
// back and exits.
#include <stdlib.h>

#include "platform/host/board_log.h"
#include "platform/host/caller_line.h"
#include "platform/host/host_video.h"
#include "platform/host/process_end.h"
#include "platform/process.h"

namespace {

constinit uint8_t exitCode = 0;

[[noreturn]] void EndProcess(uint8_t code) {
  ScreenFinish();
  CallerLine().Release();
  GiveEverythingBack();
  exit(code);
}

}  // namespace

uint8_t ExitCode() {
  return exitCode;
}

void Halt(uint8_t code) {
  if (HostHalting()) {
    EndProcess(exitCode);  // from inside the chain: the first code stands
  }
  MarkHalting();
  exitCode = code;
  CallerLine().Ending();
  BoardLogAtEnd();
  RunExitChain();
  EndProcess(code);
}
