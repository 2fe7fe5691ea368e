#include "doorkit/multitasker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/door_state.h"
#include "platform/gate.h"
#include "sim/sim.h"

namespace {

class Multitasker : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }

  // The machine's answers: AL of the DESQview date call, AL of the Windows
  // check, and the DOS version (major, minor). Each is given only to the
  // question asked as those systems expect it; anything else gets what plain
  // DOS answers (an invalid date, an unanswered multiplex call).
  static void Answers(uint8_t desqviewAl, uint8_t windowsAl, uint8_t major, uint8_t minor) {
    sim::ScriptInterrupt(0x21, 0x2B, [desqviewAl](Registers& r) {
      const bool desqview = r.ax == 0x2B01 && r.cx == 0x4445 && r.dx == 0x5351;  // 'DESQ'
      r.ax = MakeWord(HighByte(r.ax), desqview ? desqviewAl : 0xFF);
    });
    sim::ScriptInterrupt(0x2F, 0x16, [windowsAl](Registers& r) {
      if (r.ax == 0x1600) {
        r.ax = MakeWord(HighByte(r.ax), windowsAl);
      }
    });
    sim::ScriptInterrupt(0x21, 0x30,
                         [major, minor](Registers& r) { r.ax = MakeWord(minor, major); });
  }
};

TEST_F(Multitasker, FirstTestThatSucceedsDecides) {
  using enum MultitaskerValue;
  struct Case {
    uint8_t desqviewAl;
    uint8_t windowsAl;
    uint8_t dosMajor;
    MultitaskerValue kind;
    size_t calls;
  };
  const std::vector<Case> cases = {
      {0xFF, 0x00, 6, kNone, 3},
      // DESQview wins even with Windows present; nothing more is asked.
      {0x00, 0x03, 6, kDesqview, 1},
      {0xFE, 0x00, 20, kDesqview, 1},
      {0xFF, 0x03, 6, kWindowsOrOs2, 2},
      {0xFF, 0x02, 6, kWindowsOrOs2, 2},
      {0xFF, 0x7F, 6, kWindowsOrOs2, 2},
      {0xFF, 0x81, 6, kWindowsOrOs2, 2},
      {0xFF, 0xFE, 6, kWindowsOrOs2, 2},
      // Not running, or an old Windows that takes no slices.
      {0xFF, 0x01, 6, kNone, 3},
      {0xFF, 0x80, 6, kNone, 3},
      {0xFF, 0xFF, 6, kNone, 3},
      // OS/2 reports a major version of 10 or more.
      {0xFF, 0x01, 20, kWindowsOrOs2, 3},
      {0xFF, 0x00, 10, kWindowsOrOs2, 3},
      {0xFF, 0x00, 9, kNone, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("AL " + std::to_string(c.desqviewAl) + ", AL " + std::to_string(c.windowsAl) +
                 ", DOS " + std::to_string(c.dosMajor));
    sim::Reset();
    Answers(c.desqviewAl, c.windowsAl, c.dosMajor, 0);
    DetectMultitasker();
    EXPECT_EQ(DoorState.MultitaskerKind, c.kind);
    EXPECT_EQ(sim::GateLog().size(), c.calls);
  }
}

TEST_F(Multitasker, DosVersionCodeIsMajorTensThenMinor) {
  struct Case {
    uint8_t major;
    uint8_t minor;
    uint16_t code;
  };
  for (const Case& c : {Case{6, 22, 0x0016}, Case{9, 99, 0x0063}, Case{10, 0, 0x0100},
                        Case{20, 30, 0x021E}, Case{255, 255, 0x19FF}}) {
    sim::Reset();
    Answers(0xFF, 0x00, c.major, c.minor);
    EXPECT_EQ(DosVersionCode(), c.code) << int{c.major} << "." << int{c.minor};
  }
}

TEST_F(Multitasker, ReleaseUsesTheFoundMultitaskersCall) {
  struct Case {
    MultitaskerValue kind;
    std::vector<std::pair<int, int>> calls;  // interrupt, AX
  };
  const std::vector<Case> cases = {
      {MultitaskerValue::kDesqview, {{0x15, 0x1000}}},
      {MultitaskerValue::kWindowsOrOs2, {{0x2F, 0x1680}}},
      {MultitaskerValue::kNone, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    sim::Reset();
    DoorState.MultitaskerKind = c.kind;
    ReleaseTimeSlice();
    std::vector<std::pair<int, int>> calls;
    for (const sim::GateCall& call : sim::GateLog()) {
      calls.emplace_back(call.number, call.in.ax);
    }
    EXPECT_EQ(calls, c.calls);
  }
}

}  // namespace
