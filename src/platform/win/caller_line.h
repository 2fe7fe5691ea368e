// The caller's line of this process, served as the FOSSIL port behind
// interrupt 14h, and what the program's wait needs of it.
#pragma once
#include <stdint.h>
#include <windows.h>

#include "platform/gate.h"

// The most events the line gives a wait to watch.
inline constexpr int kCallerLineEvents = 2;

// Where the line waits for room and for its output to drain: the program's
// one wait.
void CallerLineUseWait(void (*wait)(int timeoutMs));

// DOOR32.SYS named the line: comm type 2 a socket handle, 1 a serial handle
// or else the COM port of that number.
void CallerLineNamed(uint8_t commType, int32_t handle);
// Interrupt 14h on the line; a drop file's COM port (DX + 1) is opened at
// 04h when DOOR32.SYS named no line.
void CallerLineFossil(Registers* regs);

// For the wait: output written, the events to watch, what they finished
// served, the time to the line's next due moment (-1: none).
void CallerLineFlush();
int CallerLineEvents(HANDLE* out);
void CallerLinePump();
int CallerLineDueInMs();
// A key may be read from the line now, or it is gone.
bool CallerLineInputWaitingOrGone();
// The line's output has room (what is queued written first), or the line
// is gone or was never opened.
bool CallerLineRoomOrGone();
// The process is ending: waits for output give up after a short grace.
void CallerLineEndRequested();
// At the end: the line given back as it was found.
void CallerLineRelease();
