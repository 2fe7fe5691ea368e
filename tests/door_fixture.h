// A door started as the entry starts it, for the tests of the screens, the
// key input and the chat: locally (log-in with the configured name) or for a
// DOOR.SYS caller on COM1 at 19200 with 45 minutes.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "doorkit/door_state.h"
#include "sim/sim.h"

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
  std::string text;
  for (int line = 1; line <= 20; ++line) {
    const char* given = line == 1    ? "COM1:"
                        : line == 5  ? "19200"
                        : line == 10 ? "Joe Caller"
                        : line == 19 ? "45"
                        : line == 20 ? graphics.c_str()
                                     : "";
    text += std::string(given) + "\r\n";
  }
  return text;
}

// DoorKitInit and DoorStart as the entry runs them; true when the door came up.
inline bool Start(const std::vector<std::string>& words) {
  sim::SetArgs(words);
  return sim::RunUntilHalt([] {
           DoorKitInit();
           DoorState.ConfigFileName = StrOf("vrasko.cfg");
           DoorStart();
         }) == -1;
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

// Interrupt 14h calls in the gate log.
inline int FossilCalls() {
  int count = 0;
  for (const sim::GateCall& call : sim::GateLog()) {
    count += call.number == 0x14 ? 1 : 0;
  }
  return count;
}

class DoorTest : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }
};

}  // namespace door
