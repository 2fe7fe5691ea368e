// Stand-in Linux backend until the real one lands.
#include <stdio.h>
#include <stdlib.h>

#include "app/app_state.h"
#include "doorkit/door_state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/gate.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/video.h"

namespace {
int argCount = 0;
char** argWords = nullptr;
uint8_t exitCode = 0;
}  // namespace

int ArgCount() { return argCount; }
// argWords is the whole argv, so word 0 is the program's own name and valid numbers run from 1 to
// argCount; any other n gives an empty Str255.
Str255 ArgWord(int n) { return (n >= 1 && n <= argCount) ? StrOf(argWords[n]) : Str255{}; }
uint8_t ExitCode() { return exitCode; }
void Halt(uint8_t code) {
  // Stored before the chain runs, so an exit step that calls ExitCode() gets this code.
  exitCode = code;
  RunExitChain();
  exit(code);
}
uint8_t FileOpenRead(const Str255&, FileHandle*) { return 2; }
// No bytes with a result of 0 reads as the end of a file, not an error.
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
bool KeyboardWait() { return false; }
void SpeakerTone(uint16_t) {}
void SpeakerOff() {}
void SpeakerBell() {}
void ConsolePlainLine(const Str255&, PlainLineKind) {}
void ConsoleAttach(bool) {}

int main(int argc, char** argv) {
  // With argc 3 the count is 2; both values are set before DoorKitInit, so ArgWord can already
  // answer there.
  argCount = argc - 1;
  argWords = argv;
  DoorKitInit();
  AppMain();
}
