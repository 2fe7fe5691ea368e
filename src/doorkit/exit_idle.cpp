#include "doorkit/exit_idle.h"

#include "doorkit/door_state.h"
#include "doorkit/fossil.h"
#include "doorkit/output.h"
#include "doorkit/status_line.h"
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

void CheckInactivity() {
  if (IdleSeconds() < int32_t{IdleLimitMinutes} * 60) {
    return;
  }
  NewLine();
  Str255 line = StrOf("|16|12No activity in |11");
  StrAppend(line, IntToStr(IdleLimitMinutes));
  StrAppend(line, "|12 minutes - quitting!");
  PipeWriteLn(line);
  Halt(0);
}

// The serial steps run only on a port that was opened: start-up may end after
// the drop file chose remote mode but before the driver was found, and a port
// never opened must not be flushed or released.
void DoorExitProc() {
  if (!DoorState.LocalMode && DoorState.PortOpen) {
    if (FossilCarrier()) {
      Str255 reset = StrOfChar(27);
      StrAppend(reset, "[0m");
      FossilSend(reset);
      FossilFlushOutput();
    } else {
      FossilPurgeOutput();  // nobody is there to receive it
    }
    FossilDeinit();
    DoorState.PortOpen = false;
  }
  SetNormalCursor();
  // Straight to the console: the caller's colours and CurFore/CurBack stay.
  ConsoleTextColor(7);
  ConsoleTextBackground(0);
  SetExitHandler(DoorState.PrevExitHandler);
}
