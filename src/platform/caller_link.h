// How the drop file says the caller is connected, for the backend that
// serves the caller's line (DOOR32.SYS: comm type 1 serial or 2 telnet, and
// the comm or socket handle of line 2).
#pragma once
#include <stdint.h>

// Called once for a remote caller of DOOR32.SYS, before the run's mode is
// told to the console. On DOS the FOSSIL driver is the line and the port
// comes through the FOSSIL calls, so nothing is done; on Linux the handle
// may name an inherited descriptor to serve, and type 2 says it carries telnet.
void CallerLinkNamed(uint8_t commType, int32_t handle);
