#include "doorkit/supervision.h"

#include "doorkit/caller_keys.h"
#include "doorkit/door_state.h"
#include "doorkit/fossil.h"
#include "doorkit/idle_timer.h"
#include "doorkit/multitasker.h"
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

void Hold(uint8_t key) {
  DoorState.HeldLocalKeys[DoorState.HeldLocalKeyCount++] = key;
}

// The sysop's hang-up while output waits: nothing more goes to the caller.
[[noreturn]] void HangUpAtOnce() {
  FossilPurgeOutput();
  FossilLowerDtr();
  EndOnLostCarrier();
}

// Takes the local keys while output waits: ALT-H acts now, the rest is held
// (whole keys, as far as there is room; more are dropped).
void TakeKeysWhileOutputWaits() {
  while (ConsoleKeyPressed()) {
    const uint8_t key = ConsoleReadKey();
    if (key == 0 && ConsoleKeyPressed()) {
      const uint8_t scan = ConsoleReadKey();
      if (scan == kScanAltH) {
        HangUpAtOnce();
      }
      if (DoorState.HeldLocalKeyCount + 2 <= kHeldLocalKeysMax) {
        Hold(0);
        Hold(scan);
      }
    } else if (DoorState.HeldLocalKeyCount < kHeldLocalKeysMax) {
      Hold(key);
    }
  }
}

// Reads one local key, acting on the sysop keys. True when the key ends the
// wait; *chatAsked on ALT-C outside a chat.
bool TakeLocalKey(uint8_t* key, bool* chatAsked) {
  *key = ReadLocalKey();
  if (*key != 0 || !LocalKeyPressed()) {
    return true;
  }
  const uint8_t scan = ReadLocalKey();
  *key = 0;
  if (scan == kScanAltC && !DoorState.InChat) {
    *chatAsked = true;
    return true;
  }
  if (scan == kScanAltC) {
    // The chat's own wait: the zero byte and the flag end the chat.
    DoorState.ChatEndRequest = true;
    return true;
  }
  if (scan == kScanAltH) {
    // Local mode too: there is no port, so only the pause is felt. A line
    // that is gone at once (no modem to wait for) ends the door at once.
    FossilLowerDtr();
    if (!DoorState.LocalMode && !FossilCarrier()) {
      EndOnLostCarrier();
    }
    DelayMs(kHangUpPauseMs);
    return false;
  }
  DoorState.PendingKey = scan;
  DoorState.KeyPending = true;
  return true;
}

// Counts a turn; every kPollingTurnsPerRefresh turns (every turn where waits
// sleep) a time slice and the status line, which keeps the time limit. Time
// up while output waits for a caller who does not take it: that output is
// dropped, so the end's lines go out at once.
void CountTurn() {
  ++DoorState.PollCount;
  if (DoorState.PollCount < (WaitsCanSleep() ? 1 : kPollingTurnsPerRefresh)) {
    return;
  }
  ReleaseTimeSlice();
  if (DoorState.OutputFull && MinutesLeft() < 1 && !FossilOutputRoom()) {
    FossilPurgeOutput();
  }
  UpdateStatusLine();
  DoorState.PollCount = 0;
}

}  // namespace

bool LocalKeyPressed() {
  return DoorState.HeldLocalKeyCount > 0 || ConsoleKeyPressed();
}

uint8_t ReadLocalKey() {
  if (DoorState.HeldLocalKeyCount == 0) {
    return ConsoleReadKey();
  }
  const uint8_t key = DoorState.HeldLocalKeys[0];
  --DoorState.HeldLocalKeyCount;
  for (uint8_t i = 0; i < DoorState.HeldLocalKeyCount; ++i) {
    DoorState.HeldLocalKeys[i] = DoorState.HeldLocalKeys[i + 1];
  }
  return key;
}

uint8_t WaitKey(bool* chatAsked) {
  if (DoorState.KeyPending) {
    DoorState.KeyPending = false;
    return DoorState.PendingKey;
  }
  DoorState.KeyFromRemote = false;
  ResetIdleTimer();
  return KeepWaitingForKey(chatAsked);
}

uint8_t KeepWaitingForKey(bool* chatAsked) {
  uint8_t key = 0;
  bool done = false;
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
    if (!done && LocalKeyPressed()) {
      DoorState.KeyFromRemote = false;
      done = TakeLocalKey(&key, chatAsked);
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

void WhileOutputWaits() {
  if (!FossilCarrier()) {
    EndOnLostCarrier();
  }
  TakeKeysWhileOutputWaits();
  CountTurn();
  if (WaitsCanSleep()) {
    SleepUntilRoom(MsUntilMinuteTurns());
  }
}

void EndOnLostCarrier() {
  // The caller is gone: the sysop alone is told.
  ConsoleWriteLn();
  ConsolePlainLine(StrOf("User Hung up!  Returning to BBS!"));
  Halt(0);
}
