// The clock and every wait of the Linux program. A wait never just sleeps:
// it serves the caller's line, the sysop's keys and terminal, and signals.
#include <errno.h>
#include <poll.h>
#include <time.h>

#include "platform/clock.h"
#include "platform/host/caller_line.h"
#include "platform/host/host_process.h"
#include "platform/host/host_wait.h"
#include "platform/host/sysop_keys.h"
#include "platform/host/sysop_screen.h"
#include "platform/host/sysop_terminal.h"
#include "platform/keyboard.h"

namespace {

// A poll that fails sleeps at most this long at a time, so a door whose poll
// keeps failing still serves its signals.
constexpr int kSliceCeilingMs = 500;

void SleepMs(int ms) {
  if (ms > 0) {
    const struct timespec pause = {ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
  }
}

// In local mode standard input and output are the sysop's terminal, so
// there is no caller's line to serve.
bool LineInUse() {
  return !(TerminalAttached() && TerminalLocal());
}

// One poll. skipLineInput leaves the line's input out (it reported ready
// but gave nothing, as a closed line does, and must not make a wait spin).
// Returns true when the line's input was ready and nothing came of it.
bool WaitOnce(int timeoutMs, bool skipLineInput) {
  HostSafePoint();
  const bool line = LineInUse();
  if (line) {
    CallerLineFlush();
  }
  ScreenRender();

  struct pollfd fds[5];
  nfds_t n = 0;
  int signalAt = -1;
  int lineInAt = -1;
  int lineOutAt = -1;
  int keysAt = -1;
  int screenAt = -1;
  if (HostSignalFd() >= 0) {
    signalAt = static_cast<int>(n);
    fds[n++] = {HostSignalFd(), POLLIN, 0};
  }
  if (line && !skipLineInput && CallerLineInputFd() >= 0) {
    lineInAt = static_cast<int>(n);
    fds[n++] = {CallerLineInputFd(), POLLIN, 0};
  }
  if (line && CallerLineWantsWrite() && CallerLineOutputFd() >= 0) {
    lineOutAt = static_cast<int>(n);
    fds[n++] = {CallerLineOutputFd(), POLLOUT, 0};
  }
  if (KeysPollFd() >= 0) {
    keysAt = static_cast<int>(n);
    fds[n++] = {KeysPollFd(), POLLIN, 0};
  }
  if (TerminalOutputPending() && TerminalScreenFd() >= 0) {
    screenAt = static_cast<int>(n);
    fds[n++] = {TerminalScreenFd(), POLLOUT, 0};
  }
  const int dues[2] = {KeysPauseMs(), line ? CallerLineRetryInMs() : -1};
  for (const int due : dues) {
    if (due >= 0 && due < timeoutMs) {
      timeoutMs = due;
    }
  }
  const int ready = poll(fds, n, timeoutMs < 0 ? 0 : timeoutMs);
  bool lineGaveNothing = false;
  if (ready > 0) {
    const short anyIn = POLLIN | POLLHUP | POLLERR | POLLNVAL;
    if (signalAt >= 0 && fds[signalAt].revents != 0) {
      HostDrainSignals();
    }
    const bool lineIn = lineInAt >= 0 && (fds[lineInAt].revents & anyIn) != 0;
    const bool lineOut = lineOutAt >= 0 && fds[lineOutAt].revents != 0;
    if (lineIn || lineOut) {
      const uint32_t before = CallerLineActivity();
      CallerLinePump(lineIn, lineOut);
      lineGaveNothing = lineIn && CallerLineActivity() == before;
    }
    if (lineInAt >= 0 && !lineIn) {
      CallerLineInputQuiet();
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
  } else if (ready == 0 && lineInAt >= 0) {
    CallerLineInputQuiet();
  } else if (ready < 0 && errno != EINTR) {
    // A poll that fails must not make the waits spin: the time passes as a
    // quiet wait's would (input is still read by the status calls).
    lineGaveNothing = true;
    SleepMs(timeoutMs < kSliceCeilingMs ? timeoutMs : kSliceCeilingMs);
  }
  KeysCheckPause();
  HostSafePoint();
  return lineGaveNothing;
}

}  // namespace

uint64_t HostNowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

void HostWaitOnce(int timeoutMs) {
  WaitOnce(timeoutMs, false);
}

TimeOfDay GetTimeOfDay() {
  // The idle check reads the time on every polling turn: the coarse clock
  // costs no clock-source read, and the local time is worked out once a
  // second. Hundredths are not used by the door, so 4 ms steps do.
  static time_t cachedSecond = -1;
  static TimeOfDay cached = {0, 0, 0, 0};
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME_COARSE, &ts);
  if (ts.tv_sec != cachedSecond) {
    struct tm local;
    if (localtime_r(&ts.tv_sec, &local) == nullptr) {
      return {0, 0, 0, 0};
    }
    cachedSecond = ts.tv_sec;
    cached = {static_cast<uint16_t>(local.tm_hour), static_cast<uint16_t>(local.tm_min),
              static_cast<uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec), 0};
  }
  TimeOfDay now = cached;
  now.hundredths = static_cast<uint16_t>(ts.tv_nsec / 10000000);
  return now;
}

namespace {

// A key from the caller's line (or the line gone, which the carrier test
// then tells) or from the sysop's keyboard.
bool KeyMayWait() {
  return (LineInUse() && CallerLineInputWaiting()) || KeyboardAvailable();
}

// Waits ms milliseconds; with untilKey, no longer than until a key may wait.
void Wait(uint16_t ms, bool untilKey) {
  HostSafePoint();
  if (ms == 0) {
    return;
  }
  const uint64_t deadline = HostNowMs() + ms;
  bool skipLineInput = false;
  for (;;) {
    const uint64_t now = HostNowMs();
    if (now >= deadline || (untilKey && KeyMayWait())) {
      return;
    }
    if (WaitOnce(static_cast<int>(deadline - now), skipLineInput)) {
      skipLineInput = true;
    }
  }
}

}  // namespace

void DelayMs(uint16_t ms) {
  Wait(ms, false);
}

void DelayUntilKey(uint16_t ms) {
  Wait(ms, true);
}

bool WaitsCanSleep() {
  return true;
}

void SleepUntilKey(uint16_t ms) {
  Wait(ms, true);
}

// GetKey sleeps in SleepUntilKey; the spinner in its own pause.
void IdleSlice() {}
