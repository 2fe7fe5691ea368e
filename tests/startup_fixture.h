// Shared by the start-up tests: a fresh simulated PC, the files a door start
// reads, and a start of the kit as the entry makes it.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "doorkit/door_start.h"
#include "doorkit/door_state.h"
#include "sim/sim.h"

namespace startup {

// The lines, each ended by CR LF.
inline std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\r\n";
  }
  return text;
}

// The kit's four configuration lines.
inline std::string Config(const std::string& kind, const std::string& rate = "0") {
  return Lines({"vrasko settings", "Sam Sysop", kind, rate});
}

// count lines, numbered from 1, with the given ones filled in.
inline std::string NumberedLines(int count, const std::map<int, std::string>& given) {
  std::string text;
  for (int n = 1; n <= count; ++n) {
    auto found = given.find(n);
    text += (found == given.end() ? "" : found->second) + "\r\n";
  }
  return text;
}

// A remote caller on COM1 at 19200, "Joe Caller", 45 minutes, ANSI.
inline std::string DoorSys(std::map<int, std::string> changes = {}) {
  std::map<int, std::string> lines = {
      {1, "COM1:"}, {5, "19200"}, {10, "Joe Caller"}, {19, "45"}, {20, "GR"}};
  for (const auto& [number, text] : changes) {
    lines[number] = text;
  }
  return NumberedLines(20, lines);
}

// The same caller in DORINFOn.DEF form.
inline std::string Dorinfo(std::map<int, std::string> changes = {}) {
  std::map<int, std::string> lines = {{1, "SOME BBS"}, {4, "COM1"},   {5, "19200 BAUD,N,8,1"},
                                      {7, "Joe"},      {8, "Caller"}, {10, "1"},
                                      {12, "45"}};
  for (const auto& [number, text] : changes) {
    lines[number] = text;
  }
  return NumberedLines(12, lines);
}

// The same caller in DOOR32.SYS form: serial on COM1, ANSI, node 3.
inline std::string Door32Sys(std::map<int, std::string> changes = {}) {
  std::map<int, std::string> lines = {{1, "1"},  {2, "1"},          {3, "19200"}, {4, "Some BBS"},
                                      {5, "17"}, {6, "Joe Caller"}, {7, "joec"},  {8, "50"},
                                      {9, "45"}, {10, "1"},         {11, "3"}};
  for (const auto& [number, text] : changes) {
    lines[number] = text;
  }
  return NumberedLines(11, lines);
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
