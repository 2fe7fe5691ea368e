// The two descriptors of a caller's line and what the door does to them:
// which files they are, whether they can carry a line, their terminal mode
// and file status flags (kept, changed for the run, given back), the modem
// lines, and reads and writes that never block the program.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include "platform/host/descriptors.h"
#include "platform/host/terminal_settings.h"

// A terminal line's modem signals.
enum class ModemKind : uint8_t {
  kNone,             // no modem lines (a pseudo-terminal, or no terminal at all)
  kLocal,            // a serial port set to ignore DCD (CLOCAL)
  kCarrierDetected,  // a serial port whose DCD is the carrier
};

struct LineEnds {
  int in;
  int out;
  // What the ends are, taken at the first look (LineEndsServe, ServesFile).
  bool idsTaken;
  FileId inId;
  FileId outId;
  LineKind inKind;
  LineKind outKind;
  int ttyFd;  // the end that is a terminal, if any
  ModemKind modem;
  bool zeroReadIsEnd;  // a read of 0 bytes is the end of the line
  KeptMode mode;
  KeptFlags inFlags;
  KeptFlags outFlags;
  // An end whose flags could not be made non-blocking is read or written
  // only when poll shows it ready, and written in small pieces.
  bool inBlocking;
  bool outBlocking;
};

constexpr LineEnds LineEndsOf(int in, int out) {
  return LineEnds{
      in, out, false, {},    {},   LineKind::kNone, LineKind::kNone, -1, ModemKind::kNone, false,
      {}, {},  {},    false, false};
}

// True when fd names the file of either end (the same file, not number).
bool LineEndsServe(LineEnds* ends, int fd);
// fd can stand for both ends: a handed-down line (HandedDownLineFault).
bool HandedDownLine(int fd);
// Both ends are a line: kinds and modem lines taken, the settings kept,
// pipes and terminals made non-blocking for the run. False: no line.
bool LineEndsOpen(LineEnds* ends);
// Raw 8N1 on a terminal end at bitsPerSecond (0 or one it cannot run: the
// rate stays).
void LineEndsSetRaw(LineEnds* ends, uint32_t bitsPerSecond);
// DCD now; *dcd is left alone when the modem lines cannot be read.
void LineEndsReadDcd(const LineEnds& ends, bool* dcd);
// Drops DTR; false when there are no modem lines or the line refused.
bool LineEndsDropDtr(const LineEnds& ends);
// Bytes a serial port still holds to send (0 when unknown).
int LineEndsQueued(const LineEnds& ends);
// Discards what a terminal end holds to send.
void LineEndsDiscard(const LineEnds& ends);
// The settings as found, now; async-signal-safe, safe to repeat.
void LineEndsGiveBack(LineEnds* ends);
// Both ends closed on the door's side (shutdown for a socket; /dev/null put
// in place of anything else, so nothing reuses the number).
void LineEndsClose(LineEnds* ends);
// One write or read as the end takes it now: -1 with errno EAGAIN when it
// would wait. A blocking end is written in pieces no larger than poll can
// promise room for, so a write never waits.
ssize_t LineEndsWrite(const LineEnds& ends, const uint8_t* bytes, size_t count);
ssize_t LineEndsRead(const LineEnds& ends, uint8_t* bytes, size_t size);
