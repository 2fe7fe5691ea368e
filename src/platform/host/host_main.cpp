// The Linux program's entry: the descriptors and signals made safe, then the
// door itself.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/host/caller_line.h"
#include "platform/host/event_loop.h"
#include "platform/host/signals.h"
#include "platform/host/usage.h"
#include "platform/hosted/command_line.h"
#include "platform/process.h"

namespace {

// A board may start the door with a standard descriptor closed. Each gap is
// filled with /dev/null before anything else is opened, so no descriptor the
// door makes for itself (files, terminals) can take the number: a line on
// /dev/null is no line, and messages for a closed standard error go nowhere.
void FillClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int nul = open("/dev/null", O_RDWR);
      if (nul >= 0 && nul != fd) {
        dup2(nul, fd);
        close(nul);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  AnswerHelpOrVersion(argc, argv);
  CommandLineSet(argc, argv);
  FillClosedStandardDescriptors();
  InstallSignals();
  CallerLine().UseProgramWait(EventLoopLineWait);
  // /T: the caller's line is a raw telnet connection (the program's own
  // option, which the kit's option scan ignores as it ignores /S).
  if (HostHasWord("/T")) {
    CallerLine().UseTelnet(true);
  }
  ConsoleInit();
  ProgramMain();
}
