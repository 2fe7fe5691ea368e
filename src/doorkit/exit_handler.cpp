#include "doorkit/exit_handler.h"

#include "doorkit/door_state.h"
#include "doorkit/fossil.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/video.h"

// The serial steps run only on a port that was opened: start-up may end after
// the drop file chose remote mode but before the driver was found, and a port
// never opened must not be flushed or released.
void DoorExitProc() {
  // The end's own output waits for room unsupervised: nothing may end the
  // process again from inside its end.
  DoorState.OutputWaitTurn = nullptr;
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
