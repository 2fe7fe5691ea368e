// The cost of the door's supervision on the simulated PC: one polling turn of
// GetKey (local and remote) and one refresh of the status line. Prints
// figures; asserts nothing.
#include <chrono>
#include <cstdio>

#include "doorkit/door_state.h"
#include "doorkit/input.h"
#include "doorkit/status_line.h"
#include "platform/gate.h"
#include "sim/sim.h"

namespace {

using Clock = std::chrono::steady_clock;

// Every keyboard test costs 1 ms of virtual time, so a wait of n ms is n turns.
constexpr uint32_t kTurns = 200000;  // below the five-minute idle limit
constexpr int kRefreshes = 1000000;
constexpr int kFirstDraws = kRefreshes / 10;  // a full redraw costs more

void ReadyDoor(bool localMode) {
  sim::Reset();
  DoorState.NodeNumber = 1;
  DoorState.UserName = StrOf("Benchmark Caller");
  DoorState.TimeAllowed = 999;
  DoorState.StartTime = {12, 0, 0};
  DoorState.StatusRedraw = true;
  DoorState.LocalMode = localMode;
  DoorState.AnsiOn = true;
  if (!localMode) {
    DoorState.ConnectBaud = 19200;
    DoorState.PortOpen = true;
  }
  UpdateStatusLine();
}

double NsPer(Clock::duration elapsed, double count) {
  return static_cast<double>(
             std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) /
         count;
}

void PollingTurn(bool localMode) {
  ReadyDoor(localMode);
  const uint32_t start = sim::NowMs();
  sim::PushKeysAt(start + kTurns, "x");
  sim::ClearGateLog();
  const Clock::time_point t0 = Clock::now();
  const int code = sim::RunUntilHalt([] { GetKey(); });
  const Clock::duration elapsed = Clock::now() - t0;
  const uint32_t turns = sim::NowMs() - start;
  if (code != -1 || turns == 0) {
    std::printf("polling turn (%s): the wait ended the door (code %d)\n",
                localMode ? "local" : "remote", code);
    return;
  }
  std::printf("polling turn (%s): %.1f ns/turn over %u turns, %.2f gate calls/turn\n",
              localMode ? "local" : "remote", NsPer(elapsed, turns), turns,
              static_cast<double>(sim::GateLog().size()) / turns);
}

void StatusRefresh() {
  ReadyDoor(true);
  const Clock::time_point t0 = Clock::now();
  for (int i = 0; i < kRefreshes; ++i) {
    UpdateStatusLine();
  }
  const Clock::duration elapsed = Clock::now() - t0;
  std::printf("status-line refresh: %.1f ns/refresh over %d refreshes\n",
              NsPer(elapsed, kRefreshes), kRefreshes);

  ReadyDoor(true);
  DoorState.StatusRedraw = true;
  const Clock::time_point t1 = Clock::now();
  for (int i = 0; i < kFirstDraws; ++i) {
    DoorState.StatusRedraw = true;
    UpdateStatusLine();
  }
  std::printf("status-line first draw: %.1f ns/draw\n", NsPer(Clock::now() - t1, kFirstDraws));
}

}  // namespace

int main() {
  PollingTurn(true);
  PollingTurn(false);
  StatusRefresh();
  return 0;
}
