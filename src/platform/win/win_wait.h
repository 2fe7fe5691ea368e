// The one wait of the Windows program: every wait (delays, waits for a key,
// for the line's room) is made of these. It writes the caller's output,
// draws the page, and sleeps in one WaitForMultipleObjects on the console's
// requests, the caller's line and the console's keys, until one of them
// comes or the time (or the line's next due moment) is up; then it serves
// what came and acts on a request to end.
#pragma once

// One wait of at most timeoutMs.
void WinWait(int timeoutMs);
