// Ctrl-C, Ctrl-Break and the closing of the console window (or the sysop's
// log-off or a shutdown): the console's handler, on a thread of the system's,
// only notes the request and wakes the one wait; CheckControl, called from
// every wait and gate call, is the one place that acts on it.
//
// Exit codes besides the door's own, as the Linux program gives them: 130
// for Ctrl-C and Ctrl-Break, 129 when the window closes (its hang-up). A
// request that comes while the door is already ending ends the process at
// once with the first code.
#pragma once

#include <windows.h>

// Once, at the start: the handler and its event.
void InstallConsoleControl();
// Signalled while a request waits to be acted on.
HANDLE ControlEvent();
// Ends the process (through the exit chain) when a request came.
void CheckControl();
