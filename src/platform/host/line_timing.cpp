/*
 * Turns write results and clock readings into the state of one line's waiting output. Events
 * update an OutputTiming and store absolute times; the decisions compare these with now and change
 * nothing, except TimingCheck, which records a loss. No event leads out of that loss. Readings
 * must come from one clock that never runs back, since a stall's age is an unsigned difference.
 */
#include "platform/host/line_timing.h"

namespace {

bool Pending(const OutputTiming& t) {
  return t.state == OutputState::kWaiting || t.state == OutputState::kStalled ||
         t.state == OutputState::kPutOff;
}

bool StallRuns(const OutputTiming& t) {
  return t.state == OutputState::kStalled || t.state == OutputState::kPutOff;
}

}  // namespace

void TimingQueued(OutputTiming* t) {
  if (t->state == OutputState::kIdle) {
    t->state = OutputState::kWaiting;
  }
}

void TimingWrote(OutputTiming* t, bool emptied) {
  if (!Pending(*t)) {
    return;
  }
  // Even a partial write ends the stall; stallStartMs may stay stale, because leaving kWaiting
  // stamps it anew.
  t->state = emptied ? OutputState::kIdle : OutputState::kWaiting;
  t->retryMs = 0;
  t->retryAtMs = 0;
}

void TimingRefused(OutputTiming* t, uint64_t now) {
  if (t->state == OutputState::kWaiting) {
    t->state = OutputState::kStalled;
    t->stallStartMs = now;
  }
}

void TimingWritableTookNothing(OutputTiming* t, uint64_t now) {
  if (!Pending(*t)) {
    return;
  }
  // From kStalled or kPutOff the earlier start is kept, so repeated pauses cannot stretch the
  // stall limit.
  if (t->state == OutputState::kWaiting) {
    t->stallStartMs = now;
  }
  t->state = OutputState::kPutOff;
  // Pauses run 1, 2, 4 and so on to 256, then 512 is cut to 500.
  t->retryMs = t->retryMs == 0 ? 1 : t->retryMs * 2;
  if (t->retryMs > kRetryCeilingMs) {
    t->retryMs = kRetryCeilingMs;
  }
  t->retryAtMs = now + t->retryMs;
}

void TimingPurged(OutputTiming* t) {
  if (t->state != OutputState::kLost) {
    t->state = OutputState::kIdle;
    t->retryMs = 0;
    t->retryAtMs = 0;
  }
}

void TimingEnding(OutputTiming* t) {
  t->ending = true;
}

void TimingEndRequested(OutputTiming* t, uint64_t now) {
  // Later calls keep the first deadline, so a repeated request cannot extend the grace.
  if (!t->endRequested) {
    t->endRequested = true;
    t->graceEndMs = now + kEndGraceMs;
  }
}

uint64_t TimingStallLimitMs(const OutputTiming& t) {
  return t.ending && kEndGraceMs < t.stallLimitMs ? kEndGraceMs : t.stallLimitMs;
}

bool TimingGraceOver(const OutputTiming& t, uint64_t now) {
  return t.endRequested && now >= t.graceEndMs;
}

bool TimingOnTheClock(const OutputTiming& t) {
  return StallRuns(t) || (Pending(t) && t.endRequested);
}

bool TimingMayWrite(const OutputTiming& t, uint64_t now) {
  return Pending(t) && (t.state != OutputState::kPutOff || now >= t.retryAtMs);
}

bool TimingCheck(OutputTiming* t, uint64_t now) {
  if (t->state == OutputState::kLost) {
    return true;
  }
  const bool stallOver = StallRuns(*t) && now - t->stallStartMs >= TimingStallLimitMs(*t);
  const bool graceOver = Pending(*t) && TimingGraceOver(*t, now);
  if (stallOver || graceOver) {
    t->state = OutputState::kLost;
    return true;
  }
  return false;
}

int64_t TimingDueInMs(const OutputTiming& t, uint64_t now) {
  if (!Pending(t)) {
    return -1;
  }
  uint64_t due = UINT64_MAX;
  // A pause already over is the wait's writable event to answer, not a timeout.
  if (t.state == OutputState::kPutOff && t.retryAtMs > now) {
    due = t.retryAtMs;
  }
  // With now 1200, a retry at 1500 and a stall ending at 301000, due stays 1500 and the result is
  // 300.
  if (StallRuns(t) && t.stallStartMs + TimingStallLimitMs(t) < due) {
    due = t.stallStartMs + TimingStallLimitMs(t);
  }
  if (t.endRequested && t.graceEndMs < due) {
    due = t.graceEndMs;
  }
  if (due == UINT64_MAX) {
    return -1;
  }
  // A deadline already passed gives 0, as the unsigned subtraction would wrap.
  return due > now ? static_cast<int64_t>(due - now) : 0;
}
