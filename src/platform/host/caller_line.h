// The caller's line on Linux: standard input and output served as FOSSIL
// port behind interrupt 14h. Output is buffered and written in large writes;
// input is read in blocks when the program waits.
#pragma once
#include <stdint.h>

#include "platform/gate.h"

// Interrupt 14h: the FOSSIL functions the door uses.
void CallerLineFossil(Registers* regs);

// For the program's waits: the descriptor to watch for input (-1: none), and
// for output when CallerLineWantsWrite says bytes are waiting for the line.
int CallerLineInputFd();
int CallerLineOutputFd();
bool CallerLineWantsWrite();
// After a wait: take what the line has (readable) / write what it accepts.
// Output that a wait called writable but that takes nothing is put off:
// CallerLineWantsWrite is false until CallerLineRetryInMs (-1: nothing put
// off) has passed.
void CallerLinePump(bool readable, bool writable);
int CallerLineRetryInMs();
// A wait watched the line's input and none came: the status calls right
// after it need not look at the line again.
void CallerLineInputQuiet();
// Writes out the buffered output as far as the line accepts it now.
void CallerLineFlush();
// Received bytes wait to be taken, or the open line is gone (which the
// carrier test reports).
bool CallerLineInputWaiting();
// Grows with every byte received or sent: a wait tells from it whether a
// line that polled readable gave anything.
uint32_t CallerLineActivity();

// The board hung up (SIGHUP): the carrier is gone. Async-signal-safe.
void CallerLineHangUp();
// The process was asked to end: waits for output give up after a short grace
// and the line then counts as lost. Async-signal-safe.
void CallerLineEndRequested();
// Gives a terminal line its own settings back; safe to call more than once.
void CallerLineRelease();
// True when fd refers to the caller's line (the same file as stdin/stdout).
bool CallerLineIsFd(int fd);

// Tests only: serve the line on inFd/outFd in place of standard input/output,
// with stalled output counted as a lost carrier after stallLimitMs; forgets
// all state, the hang-up and a request to end included.
void CallerLineTestReset(int inFd, int outFd, uint32_t stallLimitMs);
