// Stand-in for the simulated PC until the real one lands.
#include "sim.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/video.h"

int ArgCount() { return 0; }
Str255 ArgWord(int) { return Str255{}; }
uint8_t ExitCode() { return 0; }
void Halt(uint8_t code) {
  // The handlers must run before the throw, which leaves this function at once and carries the
  // code to the catcher of HaltSignal.
  RunExitChain();
  throw sim::HaltSignal{code};
}
// Goes through Halt, so the exit handlers run here too.
void RunError(uint8_t code) { Halt(code); }
// 2 is the DOS code for file not found; the handle is left as it was.
uint8_t FileOpenRead(const Str255&, FileHandle*) { return 2; }
// Zero bytes with status 0 is how end of file looks.
uint8_t FileRead(FileHandle*, uint8_t*, uint16_t, uint16_t* got) { *got = 0; return 0; }
void FileClose(FileHandle*) {}
TimeOfDay GetTimeOfDay() { return {12, 0, 0, 0}; }
void DelayMs(uint16_t) {}
void IdleSlice() {}
void CallInterrupt(uint8_t, Registers*) {}
void VideoPutCell(uint8_t, uint8_t, uint8_t, uint8_t) {}
uint16_t VideoGetCell(uint8_t, uint8_t) { return 0; }
void VideoSetCursor(uint8_t, uint8_t) {}
bool KeyboardAvailable() { return false; }
uint8_t KeyboardRead() { return 0; }
// Returns false at once instead of blocking, since no key can arrive.
bool KeyboardWait() { return false; }
void SpeakerTone(uint16_t) {}
void SpeakerOff() {}
void SpeakerBell() {}
void ConsolePlainLine(const Str255&, PlainLineKind) {}
void ConsoleAttach(bool) {}

namespace sim {
void Reset() {}
}  // namespace sim
