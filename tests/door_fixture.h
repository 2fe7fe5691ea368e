// A door started as the entry starts it, for the tests of the screens, the
// key input and the chat: locally (log-in with the configured name) or for a
// DOOR.SYS caller on COM1 at 19200 with 45 minutes. The start itself is the
// start-up tests' own.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "doorkit/door_state.h"
#include "sim/sim.h"
#include "startup_fixture.h"

namespace door {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline std::string ExampleConfig() {
  return ReadFile(std::string(VRASKO_EXAMPLES) + "/vrasko.cfg");
}

// graphics is line 20: "GR" for ANSI, anything else plain text.
inline std::string DoorSys(const std::string& graphics = "GR") {
  return startup::DoorSys({{20, graphics}});
}

// DoorKitInit and DoorStart as the entry runs them; true when the door came up.
inline bool Start(const std::vector<std::string>& words) {
  return startup::StartDoor(words) == -1;
}

inline bool StartLocal() {
  sim::SetFile("vrasko.cfg", ExampleConfig());
  sim::PushKeys("\r");
  return Start({"MyDoor", "/L"});
}

inline bool StartRemote(const std::string& graphics = "GR") {
  sim::SetFile("vrasko.cfg", ExampleConfig());
  sim::SetFile("DOOR.SYS", DoorSys(graphics));
  return Start({"MyDoor"});
}

using startup::FossilCalls;

using DoorTest = startup::StartupTest;

}  // namespace door
