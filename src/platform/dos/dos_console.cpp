// Where the console's plain lines go on DOS: the page is the screen, and
// until the run's mode is known (the help, start-up errors) a standard output
// redirected to a file gets them too, so "VRASKO /? > HELP.TXT" keeps the help.
#include "platform/console.h"
#include "platform/dos/real_mode.h"

namespace {

constexpr uint16_t kStdout = 1;
constexpr uint16_t kIsDevice = 0x80;

constinit bool attached = false;

bool StdoutIsFile() {
  RealRegs r = RealCall(0x4400);  // IOCTL: device information
  r.bx = kStdout;
  RealInt<0x21>(&r);
  return !r.carry && (r.dx & kIsDevice) == 0;
}

void WriteStdout(const uint8_t* bytes, uint16_t count) {
  RealRegs r = RealCall(0x4000);
  r.bx = kStdout;
  r.cx = count;
  r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(bytes));
  RealInt<0x21>(&r);
}

}  // namespace

void ConsolePlainLine(const Str255& s, PlainLineKind) {
  ConsoleWrite(s);
  ConsoleWriteLn();
  if (attached || !StdoutIsFile()) {
    return;
  }
  static constexpr uint8_t kLineEnd[2] = {'\r', '\n'};
  WriteStdout(s.text, s.len);
  WriteStdout(kLineEnd, sizeof kLineEnd);
}

// The page is the screen: the line is in sight already.
void ConsoleEchoLine(const Str255&) {}

// DOS keeps no log of the board's: the caller's screen says it all.
void ConsoleLogNote(LogNote) {}

void ConsoleAttach(bool) {
  attached = true;
}
