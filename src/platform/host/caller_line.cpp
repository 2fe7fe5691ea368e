#include "platform/host/caller_line.h"

#include "platform/hosted/fossil_port.h"

namespace {

constinit LineDriver callerLine(0, 1);

}  // namespace

LineDriver& CallerLine() {
  return callerLine;
}

void CallerLineFossil(Registers* regs) {
  FossilPortCall(&callerLine, regs);
}
