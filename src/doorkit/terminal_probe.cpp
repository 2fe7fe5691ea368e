#include "doorkit/terminal_probe.h"

#include "doorkit/caller_keys.h"
#include "doorkit/door_state.h"
#include "doorkit/fossil.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace {

constexpr uint8_t kEsc = 27;
// Where a wait cannot end at a byte (plain DOS), the line is looked at this often.
constexpr uint16_t kPollStepMs = 10;
// Bytes read between two looks at the clock, so a flood cannot stretch the probe.
constexpr int kReadBurst = 256;
constexpr uint16_t kNumberCap = 9999;
constexpr int32_t kCentisecondsPerDay = 24L * 3600 * 100;

struct Position {
  uint16_t row;
  uint16_t col;
};

struct Probe {
  enum Parse : uint8_t { kText, kEscape, kAnswer } parse;
  bool answerBad;  // not a plain row;column
  uint8_t numberIndex;
  uint16_t numbers[2];
  bool digits[2];
  Position reports[2];
  uint8_t reportCount;
  uint8_t keys[kHeldKeysMax];
  uint8_t keyCount;
};

void AddKey(Probe* p, uint8_t key) {
  if (p->keyCount < kHeldKeysMax) {
    p->keys[p->keyCount++] = key;
  }
}

void StartAnswer(Probe* p) {
  p->parse = Probe::kAnswer;
  p->answerBad = false;
  p->numberIndex = 0;
  p->numbers[0] = p->numbers[1] = 0;
  p->digits[0] = p->digits[1] = false;
}

void EndAnswer(Probe* p) {
  p->parse = Probe::kText;
  const bool whole = !p->answerBad && p->numberIndex == 1 && p->digits[0] && p->digits[1];
  if (whole && p->reportCount < 2) {
    p->reports[p->reportCount++] = Position{p->numbers[0], p->numbers[1]};
  }
}

// One byte from the line: part of an answer, or a key the caller typed. An
// answer runs from ESC "[" to its final byte however long it is (numbers
// stop growing at kNumberCap), so no part of a terminal's answer is a key.
void Feed(Probe* p, uint8_t byte) {
  switch (p->parse) {
    case Probe::kText:
      if (byte == kEsc) {
        p->parse = Probe::kEscape;
      } else {
        AddKey(p, byte);
      }
      return;
    case Probe::kEscape:
      if (byte == '[') {
        StartAnswer(p);
        return;
      }
      // A lone ESC was the caller's key.
      p->parse = Probe::kText;
      AddKey(p, kEsc);
      Feed(p, byte);
      return;
    case Probe::kAnswer:
      break;
  }
  if (byte >= '0' && byte <= '9') {
    uint16_t& n = p->numbers[p->numberIndex];
    n = static_cast<uint16_t>(n * 10 + (byte - '0'));
    if (n > kNumberCap) {
      n = kNumberCap;
    }
    p->digits[p->numberIndex] = true;
  } else if (byte == ';') {
    p->answerBad = p->answerBad || p->numberIndex == 1;
    p->numberIndex = 1;
  } else if (byte == 'R') {  // CPR, the cursor position report
    EndAnswer(p);
    return;
  } else if (byte >= 0x40 && byte <= 0x7E) {
    p->parse = Probe::kText;  // some other answer: not a key either
    return;
  } else if (byte >= 0x20 && byte <= 0x3F) {
    p->answerBad = true;
  } else {
    // A control or 8-bit byte breaks the answer; it is read afresh.
    p->parse = Probe::kText;
    Feed(p, byte);
  }
}

int32_t CentisecondsOfDay() {
  const TimeOfDay now = GetTimeOfDay();
  return ((int32_t{now.hour} * 60 + now.minute) * 60 + now.second) * 100 + now.hundredths;
}

int32_t MsSince(int32_t start) {
  int32_t cs = CentisecondsOfDay() - start;
  if (cs < 0) {
    cs += kCentisecondsPerDay;  // across midnight
  }
  return cs * 10;
}

void AppendNumber(Str255& s, uint16_t n) {
  StrAppend(s, WordToStr(n));
}

Str255 CursorTo(Position at) {
  Str255 s = StrOf("\x1b[");
  AppendNumber(s, at.row);
  StrAppendChar(s, ';');
  AppendNumber(s, at.col);
  StrAppendChar(s, 'H');
  return s;
}

// Blanks over the cells the glyph took, the cursor back where it stood.
void EraseTrace(const Probe& p, uint16_t cells) {
  if (p.reportCount == 0) {
    // Nothing said where: back over the cells a CP437 terminal drew.
    FossilSend(StrOf("\b\b  \b\b"));
    return;
  }
  Str255 s = CursorTo(p.reports[0]);
  for (uint16_t n = 0; n < cells; ++n) {
    StrAppendChar(s, ' ');
  }
  StrAppend(s, CursorTo(p.reports[0]));
  FossilSend(s);
}

}  // namespace

void ProbeCallerTerminal() {
  FossilSend(StrOf("\x1b[6n\xC3\xA4\x1b[6n"));
  Probe p{};
  const int32_t start = CentisecondsOfDay();
  bool timedOut = false;
  for (;;) {
    uint8_t byte = 0;
    for (int n = 0; n < kReadBurst && p.reportCount < 2 && FossilGetIfReady(&byte); ++n) {
      Feed(&p, byte);
    }
    if (p.reportCount == 2 || !FossilCarrier()) {
      break;
    }
    const int32_t left = int32_t{kProbeLimitMs} - MsSince(start);
    if (left <= 0) {
      timedOut = true;
      break;
    }
    // A sysop's key waiting would end every wait at once: then poll.
    const bool sleeps = WaitsCanSleep() && !ConsoleKeyPressed();
    DelayUntilKey(static_cast<uint16_t>(sleeps || left < kPollStepMs ? left : kPollStepMs));
  }
  if (p.parse == Probe::kEscape) {
    AddKey(&p, kEsc);
  }

  const bool sameRow = p.reportCount == 2 && p.reports[1].row == p.reports[0].row;
  const int moved = sameRow ? p.reports[1].col - p.reports[0].col : 0;
  EraseTrace(p, moved == 1 || moved == 2 ? static_cast<uint16_t>(moved) : 2);
  DoorState.CallerUtf8 = moved == 1;
  // A terminal slower than the limit may still answer: no key either.
  DoorState.CallerKeys.ReportsOwed = timedOut ? static_cast<uint8_t>(2 - p.reportCount) : 0;

  for (uint8_t i = 0; i < p.keyCount; ++i) {
    uint8_t key = p.keys[i];
    if (!DoorState.CallerUtf8 || DecodeUtf8Key(&DoorState.CallerKeys, key, &key)) {
      HoldCallerKey(key);
    }
  }
}
