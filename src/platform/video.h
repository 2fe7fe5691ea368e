// The 80x25 colour text page, one cell (CP437 character, attribute) at a time.
// Columns and rows count from 1; a cell outside the page is ignored (put) or
// reads as 0 (get).
#pragma once
#include <stdint.h>

inline constexpr uint8_t kScreenCols = 80;
inline constexpr uint8_t kScreenRows = 25;

void VideoPutCell(uint8_t col, uint8_t row, uint8_t ch, uint8_t attr);
uint16_t VideoGetCell(uint8_t col, uint8_t row);  // attr << 8 | ch
// Where the visible cursor stands.
void VideoSetCursor(uint8_t col, uint8_t row);

// The underline cursor (INT 10h, 01h, CX 0607h), asked for through the gate
// as a BIOS takes it, so every backend answers it where its cursor lives.
void SetNormalCursor();
