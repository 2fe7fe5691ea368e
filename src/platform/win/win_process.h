// The Windows program's end: Halt (platform/process.h) runs the exit chain,
// then shows the last page, gives the caller's line back and the console its
// mode, and exits.
#pragma once

// True once Halt has begun.
bool WinHalting();
// Ends at once with the code Halt was given: the line given back, the
// console's mode restored, nothing else run.
[[noreturn]] void EndProcessNow();
