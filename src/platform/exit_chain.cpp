#include "platform/console.h"
#include "platform/process.h"

namespace {
constinit ExitHandler currentHandler = nullptr;
}  // namespace

ExitHandler GetExitHandler() {
  return currentHandler;
}

void SetExitHandler(ExitHandler handler) {
  currentHandler = handler;
}

void RunExitChain() {
  // Each handler is cleared before it runs, so a handler that does not hand
  // on ends the chain, and none can run twice.
  while (currentHandler != nullptr) {
    ExitHandler handler = currentHandler;
    currentHandler = nullptr;
    handler();
  }
}

void RunError(uint8_t code) {
  Str255 line = StrOf("Runtime error ");
  StrAppend(line, WordToStr(code));
  ConsolePlainLine(line, PlainLineKind::kDiagnostic);
  Halt(code);
}
