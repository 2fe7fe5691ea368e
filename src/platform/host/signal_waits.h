// The program's waits and the signals it serves. Those signals are blocked
// except while the program waits: every wait lets them in for exactly its
// own length, atomically (ppoll), so a signal that came meanwhile ends the
// wait at once and none can slip in between a look at what the handlers
// noted and the wait that follows. No descriptor is needed to wake a wait.
#pragma once
#include <poll.h>

// Blocks the given signals outside the waits. Until it is called (as in the
// line driver's own tests) a wait on descriptors is a plain poll.
void BlockSignalsOutsideWaits(const int* signals, int count);
// poll(2) over fds (none: a pause of timeoutMs; negative: no limit), with
// the blocked signals let in for its length; -1 with EINTR when one came.
int WaitPoll(struct pollfd* fds, nfds_t count, int timeoutMs);
// A pause of ms that lets the blocked signals in for its length even when
// ppoll itself keeps failing (then around a plain sleep); a signal ends it.
void WaitPause(int ms);
