// Notes for the board's log: one plain line on standard error ("vrasko: ...")
// that says why the door took a way the sysop must mend, and what to fix.
// Never on the caller's line, never on the terminal the page is drawn on. A
// note made before the run's mode is known waits for it (standard error may
// yet prove to be the caller's line); when the process ends first, it goes
// to standard error beside the kit's own message, as that message did.
#pragma once
#include <stddef.h>

// text: one line without its end; bytes other than printable ASCII are
// written as '?', so nothing from a file or a command line acts on a terminal.
void BoardLogNote(const char* text);
// The run's mode is known and the sysop's terminal attached: waiting notes
// go out now, and later ones at once.
void BoardLogModeKnown();
// The process ends: notes still waiting go out.
void BoardLogAtEnd();

// Writes bytes to fd unless the reader takes none of them within a bound
// (a log nobody reads must not hold the door).
void WriteBounded(int fd, const char* bytes, size_t len);
