// The Linux program's process: signals turned into safe ends, and the
// command line as the backend itself reads it.
#pragma once

// Acts on what signals asked for: a termination request ends the process
// through the exit chain (Halt), a size change of the sysop's terminal is
// followed. Called at every safe point: gate calls, waits, keyboard tests.
void HostSafePoint();
// Read end of the pipe every handled signal writes to, so a wait wakes at
// once; HostDrainSignals empties it.
int HostSignalFd();
void HostDrainSignals();
// True when a command-line word equals word (ASCII case ignored).
bool HostHasWord(const char* word);
