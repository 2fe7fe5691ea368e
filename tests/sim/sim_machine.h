// The simulated PC's state, shared by the files that serve the platform
// services; tests use sim.h only.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sim.h"

namespace sim::detail {

inline constexpr uint64_t kDayMs = 24ull * 60 * 60 * 1000;
inline constexpr uint64_t kNever = UINT64_MAX;
inline constexpr size_t kGateLogCap = 200000;

struct StoredFile {
  std::string bytes;
  uint8_t openError = 0;
  uint8_t readError = 0;
};

struct OpenFile {
  std::string bytes;
  size_t pos = 0;
  uint8_t readError = 0;  // given back by the next read, once
};

// A byte that becomes available at an absolute virtual time.
struct TimedByte {
  uint64_t atMs;
  uint8_t byte;
};

struct Machine {
  std::vector<std::string> args;
  uint8_t exitCode = 0;
  bool halting = false;

  std::map<std::string, StoredFile> files;
  std::vector<std::string> openLog;
  std::map<int32_t, OpenFile> openFiles;
  int32_t nextFileId = 5;

  // Milliseconds since the midnight that began the first day.
  uint64_t nowMs = 12ull * 60 * 60 * 1000;
  uint32_t pollCostMs = 1;
  bool waitsSleep = false;
  std::deque<TimedByte> keys;

  uint16_t cells[25][80] = {};
  int cursorCol = 1;
  int cursorRow = 1;

  std::vector<std::string> speakerLog;
  std::vector<std::string> plainLines;
  std::vector<bool> attaches;
  std::vector<std::pair<uint8_t, int32_t>> links;
  std::vector<LogNote> logNotes;

  std::vector<GateCall> gateLog;
  std::map<std::pair<uint8_t, uint8_t>, std::function<void(Registers&)>> scripts;

  bool fossilPresent = true;
  bool carrier = true;
  uint64_t carrierDropMs = kNever;
  bool dtrDropsCarrier = true;
  std::deque<TimedByte> remote;
  std::string transmitted;
};

Machine& M();

// A time of the current day (atMs from its midnight; 24 h or more lies in a
// later day) as an absolute virtual time.
uint64_t AbsoluteTime(uint32_t atMs);
// Inserts bytes after every byte due no later than atMs (a passed time counts
// as now), keeping the order in which they were pushed.
void Schedule(std::deque<TimedByte>& queue, uint64_t atMs, const std::string& bytes);
// "@hh:mm:ss.mmm" of the current virtual time.
std::string ClockStamp();
bool CarrierNow();
void ClearPage();

}  // namespace sim::detail
