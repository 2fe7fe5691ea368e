// The sysop chat driven by arbitrary keys from both sides: a DOOR.SYS caller
// (ANSI on, unless the input asks for plain text) waits in GetKey, the sysop
// presses ALT-C, then local keys and the caller's bytes arrive in the order
// and at the times the input gives, and a caller's ESC closes the input so
// every chat ends. The page guard aborts on a cell written outside the window
// (row 25 is the status line's alone) and on a cursor shown outside it. The
// run ends with the key GetKey waited for and the chat closed, or with a
// hang-up (ALT-H); either way with the window rows 1-24.
//
// Input: a flags byte (bit 0: a plain-text caller), then runs, each a control
// byte (bit 7 the caller's bytes, else local keys; bits 5-6 a gap of 0, 1, 5
// or 50 ms before the run; bits 0-4 the run's length) and that many bytes.
#include <cstdint>
#include <string>

#include "doorkit/door_start.h"
#include "doorkit/door_state.h"
#include "doorkit/input.h"
#include "drop_file_text.h"
#include "page_guard.h"
#include "platform/console.h"
#include "sim/sim.h"

namespace {

using guard::Require;

bool StartRemote(bool ansi) {
  sim::SetFile("vrasko.cfg", "fuzz\r\nSam Sysop\r\nDOOR.SYS\r\n0\r\n");
  sim::SetFile("DOOR.SYS", droptext::DoorSys({{20, ansi ? "GR" : ""}}));
  sim::SetArgs({"MyDoor"});
  return sim::RunUntilHalt([] {
           DoorKitInit();
           DoorState.ConfigFileName = StrOf("vrasko.cfg");
           DoorStart();
         }) == -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  sim::Reset();
  guard::Reset(false);
  Require(StartRemote((data[0] & 1) == 0), "the door starts");
  guard::Reset(true);

  const uint32_t gaps[4] = {0, 1, 5, 50};
  uint32_t at = sim::NowMs();
  sim::PushKeysAt(at, std::string("\0\x2e", 2));  // ALT-C
  size_t pos = 1;
  while (pos < size) {
    const uint8_t control = data[pos++];
    size_t run = control & 0x1F;
    if (run > size - pos) {
      run = size - pos;
    }
    at += 1 + gaps[control >> 5 & 3];
    const std::string bytes(reinterpret_cast<const char*>(data + pos), run);
    pos += run;
    if ((control & 0x80) != 0) {
      sim::PushRemote(bytes, at);
    } else {
      sim::PushKeysAt(at, bytes);
    }
  }
  sim::PushRemote("\x1b", at + 1);  // ends a chat still open
  sim::PushKeysAt(at + 2, "x");     // the key the door waited for

  const int code = sim::RunUntilHalt([] { GetKey(); });
  Require(code == -1 || code == 0, "the wait ends with a key or a hang-up");
  Require(ConsoleWindowTop() == 1 && ConsoleWindowBottom() == 24, "the window is rows 1-24");
  if (code == -1) {
    Require(!DoorState.InChat && !DoorState.ChatEndRequest, "the chat is closed");
  }
  return 0;
}
