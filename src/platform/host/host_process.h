// The Linux program's end: Halt (platform/process.h) runs the exit chain,
// then shows the last page, releases the caller's line and exits.
#pragma once

// True once Halt has begun; async-signal-safe.
bool HostHalting();
