// The virtual clock, the keyboard queue and the speaker log.
#include <algorithm>
#include <cstdio>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "sim.h"
#include "sim_machine.h"

using sim::detail::M;

namespace sim::detail {

uint64_t AbsoluteTime(uint32_t atMs) {
  return M().nowMs - M().nowMs % kDayMs + atMs;
}

void Schedule(std::deque<TimedByte>& queue, uint64_t atMs, const std::string& bytes) {
  // A time already passed is due at once, after what was pushed before.
  atMs = std::max(atMs, M().nowMs);
  auto at = queue.begin();
  while (at != queue.end() && at->atMs <= atMs) {
    ++at;
  }
  for (char c : bytes) {
    at = queue.insert(at, TimedByte{atMs, static_cast<uint8_t>(c)});
    ++at;
  }
}

std::string ClockStamp() {
  uint64_t ms = M().nowMs % kDayMs;
  char text[32];
  (void)std::snprintf(text, sizeof text, "@%02u:%02u:%02u.%03u",
                      static_cast<unsigned>(ms / 3600000), static_cast<unsigned>(ms / 60000 % 60),
                      static_cast<unsigned>(ms / 1000 % 60), static_cast<unsigned>(ms % 1000));
  return text;
}

}  // namespace sim::detail

namespace {

bool KeyDue() {
  return !M().keys.empty() && M().keys.front().atMs <= M().nowMs;
}

}  // namespace

TimeOfDay GetTimeOfDay() {
  uint64_t ms = M().nowMs % sim::detail::kDayMs;
  return TimeOfDay{static_cast<uint16_t>(ms / 3600000), static_cast<uint16_t>(ms / 60000 % 60),
                   static_cast<uint16_t>(ms / 1000 % 60), static_cast<uint16_t>(ms % 1000 / 10)};
}

void DelayMs(uint16_t ms) {
  M().nowMs += ms;
}

bool WaitsCanSleep() {
  return M().waitsSleep;
}

void SleepUntilKey(uint16_t ms) {
  if (M().waitsSleep) {
    DelayUntilKey(ms);
  }
}

// The simulated driver's room comes only from scripts, which the clock
// cannot see: the wait is a sleep until a key, as SleepUntilKey's.
void SleepUntilRoom(uint16_t ms) {
  SleepUntilKey(ms);
}

// The clock stops at the first key, caller's byte or carrier drop that falls
// due within the pause; what was due before it was already looked at.
void DelayUntilKey(uint16_t ms) {
  uint64_t stop = M().nowMs + ms;
  auto earlier = [&stop](uint64_t atMs) {
    if (atMs > M().nowMs && atMs < stop) {
      stop = atMs;
    }
  };
  for (const auto* queue : {&M().keys, &M().remote}) {
    for (const sim::detail::TimedByte& byte : *queue) {
      earlier(byte.atMs);
    }
  }
  if (M().carrier) {
    earlier(M().carrierDropMs);
  }
  M().nowMs = stop;
}

void IdleSlice() {}

bool KeyboardAvailable() {
  M().nowMs += M().pollCostMs;
  return KeyDue();
}

uint8_t KeyboardRead() {
  if (!KeyDue()) {
    return 0;
  }
  uint8_t key = M().keys.front().byte;
  M().keys.pop_front();
  return key;
}

bool KeyboardWait() {
  if (M().keys.empty()) {
    return false;
  }
  if (M().keys.front().atMs > M().nowMs) {
    M().nowMs = M().keys.front().atMs;
  }
  return true;
}

void SpeakerTone(uint16_t hz) {
  M().speakerLog.push_back("tone " + std::to_string(hz) + sim::detail::ClockStamp());
}

void SpeakerOff() {
  M().speakerLog.push_back("off" + sim::detail::ClockStamp());
}

void SpeakerBell() {
  M().speakerLog.push_back("bell" + sim::detail::ClockStamp());
}

namespace sim {

void PushKeys(const std::string& keys) {
  detail::Schedule(M().keys, M().nowMs, keys);
}

void PushKeysAt(uint32_t atMs, const std::string& keys) {
  detail::Schedule(M().keys, detail::AbsoluteTime(atMs), keys);
}

void SetPollCostMs(uint32_t ms) {
  M().pollCostMs = ms;
}

void SetWaitsSleep(bool sleep) {
  M().waitsSleep = sleep;
}

void SetTime(int hour, int minute, int second, int hundredths) {
  uint64_t tod = ((static_cast<uint64_t>(hour) * 60 + minute) * 60 + second) * 1000 +
                 static_cast<uint64_t>(hundredths) * 10;
  M().nowMs = M().nowMs - M().nowMs % detail::kDayMs + tod % detail::kDayMs;
}

uint32_t NowMs() {
  return static_cast<uint32_t>(M().nowMs % detail::kDayMs);
}

void AdvanceMs(uint32_t ms) {
  M().nowMs += ms;
}

const std::vector<std::string>& SpeakerLog() {
  return M().speakerLog;
}

}  // namespace sim
