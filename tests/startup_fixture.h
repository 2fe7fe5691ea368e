// Shared by the start-up tests: a fresh simulated PC, the files a door start
// reads, and a start of the kit as the entry makes it.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/door_start.h"
#include "doorkit/door_state.h"
#include "drop_file_text.h"
#include "sim/sim.h"

namespace startup {

using droptext::Door32Sys;
using droptext::DoorSys;
using droptext::Dorinfo;
using droptext::Lines;
using droptext::NumberedLines;

// The kit's four configuration lines.
inline std::string Config(const std::string& kind, const std::string& rate = "0") {
  return Lines({"vrasko settings", "Sam Sysop", kind, rate});
}

inline std::string Text(const Str255& s) {
  return sim::ToString(s);
}

// DoorKitInit, the entry's file name, DoorStart; the exit code, or -1 when the
// door came up.
inline int StartDoor(const std::vector<std::string>& words) {
  sim::SetArgs(words);
  return sim::RunUntilHalt([] {
    DoorKitInit();
    DoorState.ConfigFileName = sim::ToStr("vrasko.cfg");
    DoorStart();
  });
}

// Interrupt 14h calls made so far.
inline int FossilCalls() {
  int count = 0;
  for (const sim::GateCall& call : sim::GateLog()) {
    count += call.number == 0x14 ? 1 : 0;
  }
  return count;
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }
};

}  // namespace startup
