// The drop files DOOR.SYS and DORINFOn.DEF, and the local log-in.
#pragma once

// DropPath + "DOOR.SYS": port, rate, caller's name, minutes, graphics.
void ReadDoorSys();
// DropPath + "DORINFO<node>.DEF": the same fields from that format.
void ReadDorinfo();
// Asks for a name at the local keyboard; local mode with ANSI, 120 minutes.
void LocalLogin();
