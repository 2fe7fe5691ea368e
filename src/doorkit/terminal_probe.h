// Asking the caller's terminal which character set it draws (/A).
#pragma once
#include <stdint.h>

// How long the probe waits for the terminal's two answers at most.
inline constexpr uint16_t kProbeLimitMs = 500;

// Sends a cursor position request (ESC "[6n"), the UTF-8 form of one CP437
// glyph (a-umlaut, C3h A4h) and a second request, then reads the answers
// (ESC "[" row ";" column "R") until both came, the carrier went or
// kProbeLimitMs passed. Sets CallerUtf8 when the cursor moved one column;
// two or more columns, no answer and garbage leave CP437. The cells the
// glyph took are blanked and the cursor put back. Answers are never keys;
// keys typed meanwhile are held, in order (HoldCallerKey). Answers still
// missing at the limit are owed (ReportsOwed): arriving later, they are
// dropped from the caller's keys.
void ProbeCallerTerminal();
