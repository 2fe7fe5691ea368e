#include "platform/host/event_loop.h"

#include <errno.h>

#include "platform/host/caller_line.h"
#include "platform/host/host_video.h"
#include "platform/host/key_queue.h"
#include "platform/host/signal_waits.h"
#include "platform/host/signals.h"
#include "platform/host/sysop_terminal.h"

namespace {

// Waits in a row whose poll failed.
constinit int failedWaits = 0;

int PauseAfterFailedWaits(int failures) {
  const int doublings = failures - 1 < 9 ? failures - 1 : 9;
  const int pause = 1 << doublings;
  return pause < kQuietWaitCeilingMs ? pause : kQuietWaitCeilingMs;
}

}  // namespace

bool LineInUse() {
  return !(TerminalAttached() && TerminalLocal());
}

void EventLoopLineWait(int timeoutMs) {
  EventLoopWait(timeoutMs);
}

bool EventLoopWait(int timeoutMs, bool skipLineInput) {
  CheckSignals();
  LineDriver& caller = CallerLine();
  const bool line = LineInUse();
  if (line) {
    caller.Flush();
  }
  ScreenRender();

  struct pollfd fds[4];
  nfds_t n = 0;
  int lineInAt = -1;
  int lineOutAt = -1;
  int keysAt = -1;
  int screenAt = -1;
  if (line && !skipLineInput && caller.InputFd() >= 0) {
    lineInAt = static_cast<int>(n);
    fds[n++] = {caller.InputFd(), POLLIN, 0};
  }
  if (line && caller.WantsWrite() && caller.OutputFd() >= 0) {
    lineOutAt = static_cast<int>(n);
    fds[n++] = {caller.OutputFd(), POLLOUT, 0};
  }
  if (KeysPollFd() >= 0) {
    keysAt = static_cast<int>(n);
    fds[n++] = {KeysPollFd(), POLLIN, 0};
  }
  if (TerminalOutputPending() && TerminalScreenFd() >= 0) {
    screenAt = static_cast<int>(n);
    fds[n++] = {TerminalScreenFd(), POLLOUT, 0};
  }
  const int dues[2] = {KeysPauseMs(), line ? caller.DueInMs() : -1};
  for (const int due : dues) {
    if (due >= 0 && due < timeoutMs) {
      timeoutMs = due;
    }
  }
  const int ready = WaitPoll(fds, n, timeoutMs < 0 ? 0 : timeoutMs);
  bool lineGaveNothing = false;
  if (ready > 0) {
    const short anyIn = POLLIN | POLLHUP | POLLERR | POLLNVAL;
    const bool lineIn = lineInAt >= 0 && (fds[lineInAt].revents & anyIn) != 0;
    const bool lineOut = lineOutAt >= 0 && fds[lineOutAt].revents != 0;
    if (lineIn || lineOut) {
      const uint32_t before = caller.Activity();
      caller.Pump(lineIn, lineOut);
      lineGaveNothing = lineIn && caller.Activity() == before;
    }
    if (lineInAt >= 0 && !lineIn) {
      caller.InputQuiet();
    }
    if (keysAt >= 0 && (fds[keysAt].revents & anyIn) != 0) {
      KeysReadable();
    }
    if (screenAt >= 0 && fds[screenAt].revents != 0) {
      if ((fds[screenAt].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
        TerminalDropScreen();
      } else {
        TerminalWritePending();
      }
    }
  } else if (ready == 0 && line) {
    // The wait may have ended at the line's due moment: the stall limit is
    // checked now, not at the next wake-up.
    if (lineInAt >= 0) {
      caller.InputQuiet();
    }
    caller.Pump(false, false);
  } else if (ready < 0 && (errno != EINTR || failedWaits > 0)) {
    // A wait a signal ended is served by CheckSignals below. One that fails
    // again and again (ENOMEM, or EINTR with no signal) must not make the
    // waits spin: it pauses as refused output does, from 1 ms doubling to
    // kQuietWaitCeilingMs, in a pause that still lets the signals in (input
    // is still read by the status calls).
    lineGaveNothing = true;
    const int pause = PauseAfterFailedWaits(++failedWaits);
    WaitPause(timeoutMs < pause ? timeoutMs : pause);
  } else if (ready < 0) {
    ++failedWaits;
  }
  if (ready >= 0) {
    failedWaits = 0;
  }
  KeysCheckPause();
  CheckSignals();
  return lineGaveNothing;
}
