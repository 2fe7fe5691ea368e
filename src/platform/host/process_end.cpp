/*
 * Holds the one-way halting flag, and gives back the caller's line first, then the sysop's
 * terminal modes.
 */
#include "platform/host/process_end.h"

#include <signal.h>

#include "platform/host/caller_line.h"
#include "platform/host/sysop_terminal.h"

namespace {

volatile sig_atomic_t halting = 0;

}  // namespace

bool HostHalting() {
  return halting != 0;
}

void MarkHalting() {
  halting = 1;
}

void GiveEverythingBack() {
  CallerLine().GiveBack();
  TerminalRestoreModes();
}
