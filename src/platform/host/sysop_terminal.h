// The sysop's terminal: where the page is shown and keys come from, its mode
// while the door runs, and output that never blocks the door.
#pragma once
#include <stddef.h>

#include "platform/hosted/screen_diff.h"

// Decides once where the page is shown and where keys come from: in local
// mode the terminal of standard input/output; in remote mode /dev/tty, only
// with the word /S and when it is not the caller's line; else nowhere.
void TerminalAttach(bool localMode);
bool TerminalAttached();
bool TerminalLocal();
// The remote sysop's view is on the controlling terminal, so a hang-up
// (SIGHUP) is that terminal's, not the caller's. Async-signal-safe.
bool TerminalViewOnControllingTerminal();

// -1 when there is none (or it went away).
int TerminalScreenFd();
int TerminalKeyFd();
bool TerminalKeysAreTty();
// The terminal went away (EIO, EOF, hang-up): stop drawing / reading it.
void TerminalDropScreen();
void TerminalDropKeys();
// Rows and columns of the screen terminal; 0 and 0 when there is none or
// its size is unknown (the view then draws for 80x25).
void TerminalSize(int* rows, int* cols);

// Gives every terminal its mode back; async-signal-safe, safe to repeat.
void TerminalRestoreModes();

// Output for the screen terminal. Bytes are appended to one buffer and
// written as far as the terminal takes them now; the rest waits for the
// terminal (TerminalOutputPending, TerminalWritePending in the waits).
DrawBuffer* TerminalOutput();
bool TerminalOutputPending();
void TerminalWritePending();
// At the end: waits at most timeoutMs for the terminal to take what waits.
void TerminalFlushBounded(int timeoutMs);
