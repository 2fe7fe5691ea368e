// The caller's keys as the kit takes them: as the line gives them, or decoded
// from UTF-8 into CP437 when the caller's terminal speaks it, with the keys
// held back while the terminal was asked its character set served first.
#pragma once
#include <stdint.h>

#include "doorkit/door_state.h"

// One byte of a UTF-8 stream into state. True with key set when a character
// ends that CP437 has (ASCII as it is, others as their byte 80h-FFh). A
// character CP437 lacks, a stray continuation byte, an overlong form, a
// surrogate or a code above 10FFFFh gives nothing; a byte that breaks a
// sequence drops it and starts afresh, so no broken sequence gives more than
// the one key of that byte, and none waits for more than three bytes.
bool DecodeUtf8Key(CallerKeysState* state, uint8_t byte, uint8_t* key);

// Puts a key behind the held ones; dropped when kHeldKeysMax are held.
void HoldCallerKey(uint8_t key);

// True when bytes (count of them) are one cursor position report, ESC "["
// digits ";" digits "R".
bool IsCursorReport(const uint8_t* bytes, int count);

// As FossilCharReady, for keys: held keys first; with a UTF-8 caller the
// line's bytes are decoded until a key comes (at most 64 bytes a call, so a
// flood cannot hold the polling turn). While the probe is owed answers
// (ReportsOwed), a report that arrives whole is taken from the line and is
// no key. Without any of these it is FossilCharReady.
bool CallerKeyReady();
// As FossilGetIfReady, for keys, by the same rules.
bool CallerKeyTake(uint8_t* key);
