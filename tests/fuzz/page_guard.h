// Watches what the core puts on the page, for the fuzz targets: the link
// wraps the video services and the status-line refresh, so a fault aborts at
// the very call that made it, with its stack.
#pragma once

namespace guard {

// Starts a new input. With statusRowOwned set, row 25 may be written only
// while the status line is drawn.
void Reset(bool statusRowOwned);

// Aborts with what was broken when ok is false.
void Require(bool ok, const char* what);

}  // namespace guard
