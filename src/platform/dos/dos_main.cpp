// The DOS program: its entry, the command-line words from the PSP and the
// ways the process ends.
#include "platform/console.h"
#include "platform/dos/real_mode.h"
#include "platform/gate.h"
#include "platform/process.h"

// Filled by the start-up code: the PSP's command tail (length byte, text,
// CR) and the PSP's segment.
extern "C" {
uint8_t DosCommandTail[128];
uint16_t DosPspSegment;
}

namespace {

constexpr uint8_t kTailMax = 127;

struct ProcessState {
  uint8_t exitCode;
  bool halting;
};

constinit ProcessState process = {0, false};

// Words are split at blanks and control characters, as DOS programs do; the
// tail ends at its length byte or at the CR DOS puts after it.
uint8_t TailLength() {
  uint8_t len = DosCommandTail[0] > kTailMax ? kTailMax : DosCommandTail[0];
  for (uint8_t i = 0; i < len; ++i) {
    if (DosCommandTail[1 + i] == '\r') {
      return i;
    }
  }
  return len;
}

bool IsSeparator(uint8_t ch) {
  return ch <= ' ';
}

// Finds word n (from 1); false when there is none.
bool FindWord(int n, uint8_t* start, uint8_t* length) {
  const uint8_t len = TailLength();
  const uint8_t* text = DosCommandTail + 1;
  int found = 0;
  uint8_t i = 0;
  while (i < len) {
    while (i < len && IsSeparator(text[i])) {
      ++i;
    }
    if (i == len) {
      break;
    }
    const uint8_t begin = i;
    while (i < len && !IsSeparator(text[i])) {
      ++i;
    }
    if (++found == n) {
      *start = begin;
      *length = static_cast<uint8_t>(i - begin);
      return true;
    }
  }
  return false;
}

[[noreturn]] void EndProcess(uint8_t code) {
  RealRegs r = RealCall(static_cast<uint16_t>(0x4C00 | code));
  RealInt<0x21>(&r);
  __builtin_unreachable();
}

// The console starts where DOS left the cursor, so lines written before the
// door clears the screen follow the command that started it.
void TakeOverCursor() {
  RealRegs r = RealCall(0x0300);  // read cursor position, page 0
  RealInt<0x10>(&r);
  ConsoleGotoXY(static_cast<uint8_t>(LowByte(r.dx) + 1), static_cast<uint8_t>(HighByte(r.dx) + 1));
}

}  // namespace

int ArgCount() {
  int count = 0;
  uint8_t start = 0;
  uint8_t length = 0;
  while (FindWord(count + 1, &start, &length)) {
    ++count;
  }
  return count;
}

Str255 ArgWord(int n) {
  uint8_t start = 0;
  uint8_t length = 0;
  if (n < 1 || !FindWord(n, &start, &length)) {
    return Str255{};
  }
  return StrOfBytes(DosCommandTail + 1 + start, length);
}

uint8_t ExitCode() {
  return process.exitCode;
}

void Halt(uint8_t code) {
  if (process.halting) {
    EndProcess(process.exitCode);  // from inside the chain: the first code stands
  }
  process.halting = true;
  process.exitCode = code;
  RunExitChain();
  EndProcess(code);
}

extern "C" [[noreturn]] void DosMain() {
  ConsoleInit();
  TakeOverCursor();
  ProgramMain();
}
