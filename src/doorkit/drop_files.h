// The drop files DOOR.SYS, DORINFOn.DEF and DOOR32.SYS, and the local log-in.
#pragma once

// DropPath + "DOOR.SYS": port, rate, caller's name, minutes, graphics.
void ReadDoorSys();
// DropPath + "DORINFO<node>.DEF": the same fields from that format.
void ReadDorinfo();
// DropPath + "DOOR32.SYS": comm type and handle, rate, name, minutes,
// emulation, and the node unless /N named it. Types other than serial and
// telnet are a local caller.
void ReadDoor32Sys();
// Asks for a name at the local keyboard; local mode with ANSI, 120 minutes.
void LocalLogin();
