/*
 * Holds one line driver, built on descriptors 0 and 1, that every function here works on.
 */
#include "platform/host/caller_line.h"

#include "platform/host/descriptors.h"
#include "platform/hosted/fossil_port.h"

namespace {

constinit LineDriver callerLine(0, 1);

}  // namespace

LineDriver& CallerLine() {
  return callerLine;
}

bool CallersLineFile(int fd) {
  if (callerLine.ServesFile(fd)) {
    return true;
  }
  // Once a line is handed down, descriptors 0 and 1 stop counting by themselves.
  return !callerLine.HandedDown() && (SameFile(fd, 0) || SameFile(fd, 1));
}

void CallerLineFossil(Registers* regs) {
  FossilPortCall(&callerLine, regs);
}
