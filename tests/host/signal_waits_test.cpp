// The waits' poll of the Linux program and the signals it lets in. Each case
// runs in a child process of its own (a death test), since it changes the
// process's signal mask for good.
#include "platform/host/signal_waits.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <initializer_list>

namespace {

volatile sig_atomic_t served = 0;

void Note(int) {
  served = served + 1;
}

bool Blocked(int sig) {
  sigset_t now;
  (void)sigprocmask(SIG_BLOCK, nullptr, &now);
  return sigismember(&now, sig) == 1;
}

// Exits 0 when every step held, else with the number of the first that failed.
[[noreturn]] void Check(std::initializer_list<bool> steps) {
  int n = 1;
  for (const bool held : steps) {
    if (!held) {
      _exit(n);
    }
    ++n;
  }
  _exit(0);
}

// A signal that comes while the program is between waits (here: before one)
// waits for the next wait, which it then ends at once instead of the wait
// running its length: no wake-up descriptor is needed and none is lost.
[[noreturn]] void SignalBeforeAWait() {
  (void)signal(SIGUSR1, Note);
  const int own[] = {SIGUSR1};
  BlockSignalsOutsideWaits(own, 1);
  (void)raise(SIGUSR1);
  const bool heldBack = served == 0;
  // An hour's limit: only the signal can end this wait.
  const int ready = WaitPoll(nullptr, 0, 3600 * 1000);
  const int waitError = errno;
  Check({heldBack, ready == -1, waitError == EINTR, served == 1, Blocked(SIGUSR1)});
}

// The waits run under the mask the program came with: what its starter
// blocked stays out of them too. Until signals are blocked, a wait is a plain
// poll and a signal is served where it comes.
[[noreturn]] void StartersMaskAndPlainPolls() {
  (void)signal(SIGUSR1, Note);
  (void)signal(SIGUSR2, Note);
  (void)raise(SIGUSR1);
  const bool servedAtOnce = served == 1;
  int pipeEnds[2];
  const bool piped = pipe(pipeEnds) == 0 && write(pipeEnds[1], "x", 1) == 1;
  pollfd readable = {pipeEnds[0], POLLIN, 0};
  const bool plainPoll = WaitPoll(&readable, 1, 0) == 1 && readable.revents == POLLIN;
  sigset_t starters;
  sigemptyset(&starters);
  sigaddset(&starters, SIGUSR2);
  (void)sigprocmask(SIG_BLOCK, &starters, nullptr);
  const int own[] = {SIGUSR1};
  BlockSignalsOutsideWaits(own, 1);
  (void)raise(SIGUSR2);
  const bool keptOut = WaitPoll(nullptr, 0, 0) == 0 && served == 1;
  Check({servedAtOnce, piped, plainPoll, keptOut, Blocked(SIGUSR2)});
}

TEST(SignalWaits, ASignalBetweenWaitsIsServedByTheNextWaitWhichItEndsAtOnce) {
  EXPECT_EXIT(SignalBeforeAWait(), ::testing::ExitedWithCode(0), "");
}

TEST(SignalWaits, TheWaitsKeepTheStartersMaskAndArePlainPollsUntilSignalsAreBlocked) {
  EXPECT_EXIT(StartersMaskAndPlainPolls(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
