// Settings the door changes on a descriptor for the run, kept as they were
// and given back: a terminal's mode, and a descriptor's file status flags.
#pragma once
#include <termios.h>

struct KeptMode {
  int fd;
  bool kept;     // mode holds the terminal's own settings
  bool changed;  // the door has set others since
  termios mode;
};

// Takes fd's terminal settings (false: fd is no terminal, nothing kept).
bool KeepMode(KeptMode* kept, int fd);
// Sets wanted on the kept terminal; false when there is none or it refuses.
bool ChangeMode(KeptMode* kept, const termios& wanted);
// Gives the terminal its own settings back if they were changed;
// async-signal-safe, safe to repeat.
void GiveModeBack(KeptMode* kept);

struct KeptFlags {
  int fd;
  int flags;  // as found; -1 when they could not be read
  bool kept;
};

// Keeps fd's flags as they are now. Keep both ends of a line before changing
// either: they may be one description.
void KeepFlags(KeptFlags* kept, int fd);
// Makes the kept descriptor non-blocking; true when it is non-blocking now.
// A descriptor whose flags cannot be read or changed stays as it was.
bool MakeNonBlocking(const KeptFlags& kept);
// Writes back flags that were read; async-signal-safe, safe to repeat.
void GiveFlagsBack(KeptFlags* kept);
