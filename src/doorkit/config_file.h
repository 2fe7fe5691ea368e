// The kit's lines of the configuration file (the first four).
#pragma once

// Reads DoorState.ConfigFileName: sysop name, drop-file kind, rate check; then
// ScanDoorOptions. Stops the program on a missing file or an invalid value.
void ReadDoorConfig();
