// Process services: the command-line words, the exit-handler chain and the ways
// the process ends.
#pragma once
#include <stdint.h>

#include "util/text_utils.h"

// The program itself, called by every backend's entry once its own set-up is
// done and the console is initialised: the kit's set-up at load and the
// application's main body. Defined by the application; ends the process itself.
[[noreturn]] void ProgramMain();

// Number of command-line words after the program name.
int ArgCount();
// Word n, counted from 1, cut at 255 characters; empty when there is no such word.
Str255 ArgWord(int n);

// The exit-handler chain. Every end of the process (Halt, RunError, the end of
// main) takes the current handler, clears it and calls it, until none is left;
// a handler that wants the one before it to run makes that one current again.
using ExitHandler = void (*)();
ExitHandler GetExitHandler();
void SetExitHandler(ExitHandler handler);
// Runs the chain as described above; used by the backends' Halt.
void RunExitChain();

// Runs the exit chain once and ends the process with code. A Halt from inside
// the chain ends the process at once with the first code.
[[noreturn]] void Halt(uint8_t code);

// The stop on an unrecovered file error: "Runtime error N" on the local
// console, then Halt(N). N is the DOS error number (2 file not found, 3 path
// not found, 5 access denied, 100 read error).
[[noreturn]] void RunError(uint8_t code);

// The code the process ends with; set by Halt before the chain runs.
uint8_t ExitCode();
