#include "platform/host/signal_waits.h"

#include <errno.h>
#include <signal.h>
#include <time.h>

namespace {

constinit bool blockedOutsideWaits = false;
// The mask the program came with: the waits run under it.
sigset_t waitMask;

}  // namespace

void BlockSignalsOutsideWaits(const int* signals, int count) {
  sigset_t block;
  sigemptyset(&block);
  for (int i = 0; i < count; ++i) {
    sigaddset(&block, signals[i]);
  }
  if (sigprocmask(SIG_BLOCK, &block, &waitMask) == 0) {
    blockedOutsideWaits = true;
  }
}

void WaitPause(int ms) {
  if (ms <= 0 || WaitPoll(nullptr, 0, ms) == 0) {
    return;
  }
  // ppoll failed (ENOMEM, or EINTR again and again): the waits' mask is let
  // in by hand around a plain sleep, so a signal pending is served now and
  // one that comes ends the sleep.
  const timespec length = {ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  sigset_t outside;
  if (blockedOutsideWaits && sigprocmask(SIG_SETMASK, &waitMask, &outside) == 0) {
    nanosleep(&length, nullptr);
    sigprocmask(SIG_SETMASK, &outside, nullptr);
    return;
  }
  nanosleep(&length, nullptr);
}

int WaitPoll(struct pollfd* fds, nfds_t count, int timeoutMs) {
  if (!blockedOutsideWaits && count > 0) {
    return poll(fds, count, timeoutMs);
  }
  // A pause (no descriptor) is a ppoll even then: a sleep, not a poll.
  timespec limit = {timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
  return ppoll(fds, count, timeoutMs < 0 ? nullptr : &limit,
               blockedOutsideWaits ? &waitMask : nullptr);
}
