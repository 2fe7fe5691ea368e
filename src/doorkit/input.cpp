#include "doorkit/input.h"

#include "doorkit/caller_keys.h"
#include "doorkit/chat.h"
#include "doorkit/door_state.h"
#include "doorkit/fossil.h"
#include "doorkit/idle_timer.h"
#include "doorkit/output.h"
#include "doorkit/status_line.h"
#include "doorkit/supervision.h"
#include "platform/clock.h"

namespace {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kSpinner[4] = {'\\', '|', '/', '-'};

}  // namespace

uint8_t GetKey() {
  bool chatAsked = false;
  uint8_t key = WaitKey(&chatAsked);
  while (chatAsked) {
    DoorState.InChat = true;
    ChatMode();
    DoorState.InChat = false;
    chatAsked = false;
    key = KeepWaitingForKey(&chatAsked);
  }
  return key;
}

bool KeyWaiting() {
  UpdateStatusLine();
  bool ready = false;
  if (!DoorState.LocalMode) {
    // A lost carrier counts as a key: the spinner stops and the GetKey that
    // follows ends the door, instead of spinning until the idle limit.
    ready = CallerKeyReady() || !FossilCarrier();
  }
  if (!ready) {
    ready = LocalKeyPressed();
  }
  if (!ready) {
    CheckInactivity();
  }
  return ready;
}

void SpinWait(uint8_t column, uint8_t row, uint8_t fore, uint8_t back, uint8_t delayMs) {
  const uint8_t oldFore = DoorState.CurFore;
  const uint8_t oldBack = DoorState.CurBack;
  // The idle limit counts from here: a slow bar or line before the prompt
  // must not use up the caller's time to answer it.
  ResetIdleTimer();
  SetColours(fore, back);
  MoveCursor(column, row);
  int step = 0;
  while (!KeyWaiting()) {
    SendRaw(StrOfChar(kSpinner[step]));
    step = (step + 1) % 4;
    DelayUntilKey(delayMs);
    SendRaw(StrOfChar(kBackspace));
  }
  SendRaw(StrOfChar(kBackspace));
  SetColours(oldFore, oldBack);
}
