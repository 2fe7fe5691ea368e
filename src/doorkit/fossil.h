// The serial link: the FOSSIL driver calls on interrupt 14h, port in DX.
#pragma once
#include <stdint.h>

#include "util/text_utils.h"

// 04h (BX 0); on 1954h sets the rate (00h or 1Eh). True when a driver answered.
bool FossilInit();
// 01h for each character, in order; nothing for an empty string. To a UTF-8
// caller (CallerUtf8) a character 80h-FFh goes as its glyph's UTF-8 bytes.
// When the last 01h's status (AH bit 5) said the output had no room, the
// status is looked at (03h) and, while there is still none,
// DoorState.OutputWaitTurn runs, before the next 01h: a line that backs up
// keeps the call supervised.
void FossilSend(const Str255& s);
bool FossilOutputRoom();  // 03h, AH bit 5
bool FossilCarrier();     // 03h, AL bit 7
bool FossilCharReady();   // 03h, AH bit 0
// ch := 0; 03h; only when a character waits, 02h and ch := AL. Never waits.
void FossilReadChar(uint8_t* ch);
// True and ch set when a character was waiting; otherwise ch is left alone.
bool FossilGetIfReady(uint8_t* ch);
void FossilLowerDtr();     // 06h, AL 0
void FossilFlushOutput();  // 08h
void FossilPurgeOutput();  // 09h
void FossilDeinit();       // 05h
