// A caller on a terminal of unknown kind: arbitrary bytes from the line, at
// the times the input gives, reach the door while it asks the terminal (/A)
// or while it reads UTF-8 keys (/U). The probe must end within its limit,
// whatever answers come; afterwards every caller's byte gives at most one
// key, and the wait ends with the sysop's key pushed after them (or at the
// idle limit, when the bytes give no key for five minutes).
//
// Input: a flags byte (bit 0: /U instead of /A), then runs, each a control
// byte (bits 5-6 a gap of 0, 1, 50 or 300 ms before the run; bits 0-4 the
// run's length) and that many of the caller's bytes.
#include <cstdint>
#include <string>

#include "doorkit/door_start.h"
#include "doorkit/door_state.h"
#include "doorkit/input.h"
#include "doorkit/terminal_probe.h"
#include "drop_file_text.h"
#include "page_guard.h"
#include "sim/sim.h"

namespace {

using guard::Require;

// Whatever the start costs besides the probe's waiting, in virtual ms.
constexpr uint32_t kStartSlackMs = 50;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  sim::Reset();
  guard::Reset(false);
  const uint32_t start = sim::NowMs();
  const uint32_t gaps[4] = {0, 1, 50, 300};
  uint32_t at = start;
  size_t callerBytes = 0;
  size_t pos = 1;
  while (pos < size) {
    const uint8_t control = data[pos++];
    size_t run = control & 0x1F;
    if (run > size - pos) {
      run = size - pos;
    }
    at += gaps[control >> 5 & 3];
    sim::PushRemote(std::string(reinterpret_cast<const char*>(data + pos), run), at);
    pos += run;
    callerBytes += run;
  }
  sim::PushKeysAt(at + 1000, "x");  // the sysop's key ends the waiting

  sim::SetFile("vrasko.cfg", "fuzz\r\nSam Sysop\r\nDOOR.SYS\r\n0\r\n");
  sim::SetFile("DOOR.SYS", droptext::DoorSys({{20, "GR"}}));
  sim::SetArgs({"MyDoor", (data[0] & 1) != 0 ? "/U" : "/A"});
  Require(sim::RunUntilHalt([] {
            DoorKitInit();
            DoorState.ConfigFileName = StrOf("vrasko.cfg");
            DoorStart();
          }) == -1,
          "the door starts");
  Require(sim::NowMs() - start <= kProbeLimitMs + kStartSlackMs, "the probe keeps its limit");
  guard::Reset(true);

  size_t keys = 0;
  bool local = false;
  while (!local) {
    const int code = sim::RunUntilHalt([&local] {
      GetKey();
      local = !DoorState.KeyFromRemote;
    });
    // Bytes that give no key for five minutes end the door at its idle limit.
    Require(code == -1 || code == 0, "the wait ends with a key or the idle limit");
    if (code == 0) {
      return 0;
    }
    keys += local ? 0 : 1;
    Require(keys <= callerBytes, "no caller's byte gives more than one key");
  }
  return 0;
}
