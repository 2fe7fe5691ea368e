#include "platform/host/signal_waits.h"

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

int WaitPoll(struct pollfd* fds, nfds_t count, int timeoutMs) {
  if (!blockedOutsideWaits && count > 0) {
    return poll(fds, count, timeoutMs);
  }
  // A pause (no descriptor) is a ppoll even then: a sleep, not a poll.
  timespec limit = {timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
  return ppoll(fds, count, timeoutMs < 0 ? nullptr : &limit,
               blockedOutsideWaits ? &waitMask : nullptr);
}
