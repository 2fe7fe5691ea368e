#include "doorkit/input.h"

#include "doorkit/caller_keys.h"
#include "doorkit/chat.h"
#include "doorkit/door_state.h"
#include "doorkit/fossil.h"
#include "doorkit/idle_timer.h"
#include "doorkit/multitasker.h"
#include "doorkit/output.h"
#include "doorkit/status_line.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/process.h"

namespace {

constexpr uint8_t kScanAltC = 46;
constexpr uint8_t kScanAltH = 35;
// Where waits can sleep each turn ends in a sleep, so each turn refreshes.
constexpr int16_t kPollingTurnsPerRefresh = 1000;
constexpr uint16_t kHangUpPauseMs = 1000;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kSpinner[4] = {'\\', '|', '/', '-'};

// Reads one local key, acting on the sysop keys. True when the key ends the wait.
bool TakeLocalKey(uint8_t* key) {
  *key = ConsoleReadKey();
  if (*key != 0 || !ConsoleKeyPressed()) {
    return true;
  }
  const uint8_t scan = ConsoleReadKey();
  *key = 0;
  if (scan == kScanAltC && !DoorState.InChat) {
    DoorState.InChat = true;
    ChatMode();
    DoorState.InChat = false;
    return false;
  }
  if (scan == kScanAltC) {
    // The chat's own GetKey: the zero byte and the flag end the chat.
    DoorState.ChatEndRequest = true;
    return true;
  }
  if (scan == kScanAltH) {
    // Local mode too: there is no port, so only the pause is felt.
    FossilLowerDtr();
    DelayMs(kHangUpPauseMs);
    return false;
  }
  DoorState.PendingKey = scan;
  DoorState.KeyPending = true;
  return true;
}

void CountTurn() {
  ++DoorState.PollCount;
  if (DoorState.PollCount >= (WaitsCanSleep() ? 1 : kPollingTurnsPerRefresh)) {
    ReleaseTimeSlice();
    UpdateStatusLine();
    DoorState.PollCount = 0;
  }
}

}  // namespace

uint8_t GetKey() {
  if (DoorState.KeyPending) {
    DoorState.KeyPending = false;
    return DoorState.PendingKey;
  }
  uint8_t key = 0;
  bool done = false;
  DoorState.KeyFromRemote = false;
  ResetIdleTimer();
  while (!done) {
    if (!DoorState.LocalMode) {
      if (!FossilCarrier()) {
        EndOnLostCarrier();
      }
      if (CallerKeyTake(&key)) {
        DoorState.KeyFromRemote = true;
        done = true;
      }
    }
    // A local key that arrives in the same turn as a caller's character
    // stays in the keyboard queue for the next call, so neither is lost.
    if (!done && ConsoleKeyPressed()) {
      DoorState.KeyFromRemote = false;
      done = TakeLocalKey(&key);
    }
    CountTurn();
    if (!done) {
      CheckInactivity();
      if (WaitsCanSleep()) {
        // Until a key, or the next moment the turn has something to do.
        const int32_t idleMs = MsUntilIdleLimit();
        const uint16_t minuteMs = MsUntilMinuteTurns();
        SleepUntilKey(idleMs < minuteMs ? static_cast<uint16_t>(idleMs) : minuteMs);
      }
    }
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
    ready = ConsoleKeyPressed();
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

void EndOnLostCarrier() {
  // The caller is gone: the sysop alone is told.
  ConsoleWriteLn();
  ConsolePlainLine(StrOf("User Hung up!  Returning to BBS!"));
  Halt(0);
}
