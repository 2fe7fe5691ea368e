// Bringing the door from load to ready: the kit's set-up at load, the start
// sequence and the drop-file choice.
#pragma once

// Once at load, before the application's main body.
void DoorKitInit();
// Configuration, options, drop file or local log-in, the port, the first
// status line. Every failure ends the process (exit code 1).
void DoorStart();
// Chooses and runs the drop-file reader or the local log-in.
void ReadDropFile();
