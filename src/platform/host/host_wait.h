// Waiting on Linux: one poll over the caller's line, the sysop's keys and
// terminal and the signal pipe, serving whatever became ready.
#pragma once
#include <stdint.h>

// Milliseconds of a monotonic clock.
uint64_t HostNowMs();
// One wait of at most timeoutMs: flushes the line, draws the page if it
// changed, polls, then takes input, writes output and acts on signals.
void HostWaitOnce(int timeoutMs);
