// The output timing rules of a caller's line as plain numbers: events and a
// clock reading in, decisions out. No descriptor, no clock of its own, so
// every rule is tested with numbers.
//
// States and their moves:
//   kIdle    --Queued-->                 kWaiting   output waits to be written
//   kWaiting --Refused-->                kStalled   a write took nothing: the
//                                                   stall limit runs from now
//   kStalled --WritableTookNothing-->    kPutOff    a wait called the line
//                                                   writable (or failed) and
//                                                   still nothing went: not
//                                                   looked at before RetryAt,
//                                                   a pause doubling from 1 ms
//                                                   to kRetryCeilingMs
//   kWaiting, kStalled, kPutOff --Wrote--> kWaiting (kIdle when emptied);
//                                                   the stall and the pause end
//   any --Purged--> kIdle
//   kWaiting, kStalled, kPutOff --Check past a limit--> kLost (for good)
// Limits: a stall lasts at most the stall limit; once the process is ending
// the limit is the end's grace; once it was asked to end (a signal), output
// waits at most the grace in all, from the first look after the request.
#pragma once
#include <stdint.h>

enum class OutputState : uint8_t {
  kIdle,
  kWaiting,
  kStalled,
  kPutOff,
  kLost,
};

inline constexpr uint64_t kEndGraceMs = 1500;
inline constexpr uint64_t kRetryCeilingMs = 500;

struct OutputTiming {
  OutputState state;
  uint32_t stallLimitMs;
  bool ending;        // the process is ending (Halt)
  bool endRequested;  // the process was asked to end (a signal), seen
  uint64_t stallStartMs;
  uint64_t retryMs;     // the last pause; 0: none
  uint64_t retryAtMs;   // kPutOff: not before this
  uint64_t graceEndMs;  // 0 until the request to end was first seen
};

constexpr OutputTiming TimingWithLimit(uint32_t stallLimitMs) {
  return OutputTiming{OutputState::kIdle, stallLimitMs, false, false, 0, 0, 0, 0};
}

// Events.
void TimingQueued(OutputTiming* t);
void TimingWrote(OutputTiming* t, bool emptied);
void TimingRefused(OutputTiming* t, uint64_t now);
void TimingWritableTookNothing(OutputTiming* t, uint64_t now);
void TimingPurged(OutputTiming* t);
void TimingEnding(OutputTiming* t);
void TimingEndRequested(OutputTiming* t, uint64_t now);

// Decisions.
// The stall limit now (the end's grace once the process is ending).
uint64_t TimingStallLimitMs(const OutputTiming& t);
// The grace after a request to end has run out.
bool TimingGraceOver(const OutputTiming& t, uint64_t now);
// Output waits and a limit runs on it (a stall, or the end's grace).
bool TimingOnTheClock(const OutputTiming& t);
// The output may be written now (it waits and is not put off).
bool TimingMayWrite(const OutputTiming& t, uint64_t now);
// Moves to kLost when a limit has passed; true when lost.
bool TimingCheck(OutputTiming* t, uint64_t now);
// Milliseconds until a sleeping wait must look at the line again (the end
// of a pause, of the stall limit or of the grace); -1 when nothing is due.
int64_t TimingDueInMs(const OutputTiming& t, uint64_t now);
