// The Linux program's signals. The handlers only note what was asked; they
// run only inside the waits (signal_waits.h), which the signal ends at once.
// CheckSignals, called from every wait and gate call, is the one place that
// acts on it.
//
// Exit codes besides the door's own (0, 1 and DOS error numbers): a request
// to end from outside ends through the door's orderly exit with 128 plus the
// signal's number, as shells report it: 143 for SIGTERM, 130 for SIGINT
// (Ctrl-C in local mode), 129 for a hang-up of the sysop's terminal in local
// mode. In remote mode a hang-up (SIGHUP) is a lost carrier: the door ends
// with its own message and 0; but with the sysop's view (/S) on the
// controlling terminal a hang-up is that terminal's, and only the view ends.
// A second request, or one that comes while the door is already ending, ends
// the process at once (in the wait it ends) with its code.
#pragma once

// Once, before the console is used: the handlers, and the signals they
// serve blocked outside the waits.
void InstallSignals();
// Before the caller's line is given its own settings back: if that lets its
// keys make signals again (a terminal whose mode the door set), a caller's
// ^C, ^\ or ^Z must not decide how the door ends from then on.
void LineKeysCannotEndTheDoor();
// Acts on what signals asked for: a termination request ends the process
// through the exit chain (Halt), a size change of the sysop's terminal is
// followed, a hang-up of the sysop's view drops it.
void CheckSignals();
