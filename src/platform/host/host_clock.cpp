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

// The time of day the core is given: the local time read once, at the first
// call, then advanced by the monotonic clock. Every duration the door takes
// from it (idle time, minutes used and left) is therefore real time whatever
// the wall clock does meanwhile (the end or start of daylight saving time, a
// correction by NTP), and a run across midnight still wraps there as the
// door's midnight rule expects. The coarse clock costs no clock-source read;
// the idle check reads the time on every polling turn.
TimeOfDay GetTimeOfDay() {
  constexpr uint64_t kMsPerDay = uint64_t{24} * 3600u * 1000u;
  static bool anchored = false;
  static uint64_t anchorMsOfDay = 0;
  static uint64_t anchorMonotonicMs = 0;
  struct timespec mono;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &mono);
  const uint64_t monoMs =
      static_cast<uint64_t>(mono.tv_sec) * 1000u + static_cast<uint64_t>(mono.tv_nsec) / 1000000u;
  if (!anchored) {
    struct timespec wall;
    struct tm local;
    clock_gettime(CLOCK_REALTIME, &wall);
    if (localtime_r(&wall.tv_sec, &local) == nullptr) {
      return {0, 0, 0, 0};
    }
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second
    const int32_t secondOfDay = (local.tm_hour * 60 + local.tm_min) * 60 + second;
    anchorMsOfDay =
        static_cast<uint64_t>(secondOfDay) * 1000u + static_cast<uint64_t>(wall.tv_nsec) / 1000000u;
    anchorMonotonicMs = monoMs;
    anchored = true;
  }
  const uint64_t ms = (anchorMsOfDay + (monoMs - anchorMonotonicMs)) % kMsPerDay;
  const uint64_t seconds = ms / 1000u;
  return {static_cast<uint16_t>(seconds / 3600u), static_cast<uint16_t>(seconds / 60u % 60u),
          static_cast<uint16_t>(seconds % 60u), static_cast<uint16_t>(ms % 1000u / 10u)};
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
