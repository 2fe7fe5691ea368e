// The event loop of the Linux program: the one poll every wait makes. A wait
// never just sleeps: it writes the caller's output, draws the page, and
// serves whatever becomes ready (the caller's line, the sysop's keys and
// terminal), acting on signals before and after; a signal ends it at once.
#pragma once

// A poll that fails sleeps at most this long at a time, so a door whose poll
// keeps failing still serves its signals.
inline constexpr int kQuietWaitCeilingMs = 500;

// In local mode standard input and output are the sysop's terminal, so
// there is no caller's line to serve.
bool LineInUse();
// One wait of at most timeoutMs (shorter when a held key sequence or put-off
// output falls due). skipLineInput leaves the line's input out (it reported
// ready but gave nothing, as a closed line does, and must not make a wait
// spin). Returns true when the line's input was ready and nothing came of it.
bool EventLoopWait(int timeoutMs, bool skipLineInput = false);
// The caller's line waits for room or its output to drain here (one
// EventLoopWait), so nothing goes unserved meanwhile.
void EventLoopLineWait(int timeoutMs);
