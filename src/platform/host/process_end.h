// Where the Linux program's end stands, and what every end gives back. The
// signal handlers read and run these too, so all of it is async-signal-safe.
#pragma once

// Halt has begun (set once, by Halt).
bool HostHalting();
void MarkHalting();
// The last step of every end, the crashes' and a second request's too: the
// caller's line (terminal mode, descriptor flags) and the sysop's terminals
// as they were found. Safe to repeat.
void GiveEverythingBack();
