#include "doorkit/idle_timer.h"

#include "doorkit/door_state.h"
#include "doorkit/output.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/process.h"

namespace {

constexpr int32_t kSecondsPerDay = 24 * 3600;

int32_t SecondsOfDay() {
  const TimeOfDay now = GetTimeOfDay();
  return int32_t{now.hour} * 3600 + int32_t{now.minute} * 60 + int32_t{now.second};
}

}  // namespace

void ResetIdleTimer() {
  DoorState.IdleBase = SecondsOfDay();
}

// A wait that spans midnight adds a day, as the elapsed time of the run does,
// so midnight cannot keep an idle caller on the node.
int32_t IdleSeconds() {
  int32_t idle = SecondsOfDay() - DoorState.IdleBase;
  if (idle < 0) {
    idle += kSecondsPerDay;
  }
  return idle;
}

int32_t MsUntilIdleLimit() {
  const int32_t left = int32_t{IdleLimitMinutes} * 60 - IdleSeconds();
  const int32_t ms = left * 1000 - int32_t{GetTimeOfDay().hundredths} * 10;
  return ms < 10 ? 10 : ms;
}

void CheckInactivity() {
  if (IdleSeconds() < int32_t{IdleLimitMinutes} * 60) {
    return;
  }
  const Str255 minutes = IntToStr(IdleLimitMinutes);
  NewLine();
  Str255 line = StrOf("|16|12No activity in |11");
  StrAppend(line, minutes);
  StrAppend(line, "|12 minutes - quitting!");
  PipeWriteLn(line);
  // The same words for a sysop who does not see the page.
  Str255 plain = StrOf("No activity in ");
  StrAppend(plain, minutes);
  StrAppend(plain, " minutes - quitting!");
  ConsoleEchoLine(plain);
  Halt(0);
}
