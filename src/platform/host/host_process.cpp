#include "platform/host/host_process.h"

#include <signal.h>
#include <stdlib.h>

#include "platform/host/caller_line.h"
#include "platform/host/host_video.h"
#include "platform/process.h"

namespace {

constinit uint8_t exitCode = 0;
volatile sig_atomic_t halting = 0;  // read by the signal handlers

[[noreturn]] void EndProcess(uint8_t code) {
  ScreenFinish();
  CallerLine().Release();
  exit(code);
}

}  // namespace

bool HostHalting() {
  return halting != 0;
}

uint8_t ExitCode() {
  return exitCode;
}

void Halt(uint8_t code) {
  if (halting != 0) {
    EndProcess(exitCode);  // from inside the chain: the first code stands
  }
  halting = 1;
  exitCode = code;
  RunExitChain();
  EndProcess(code);
}
