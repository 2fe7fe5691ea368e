// The 80x25 page in memory, as the hosted programs keep it for the video
// services: the cells, the cursor and which rows changed since the last draw.
// The page starts blank (light grey on black) at its first use.
#pragma once
#include <stdint.h>

#include "platform/hosted/screen_diff.h"

struct PageMemory {
  bool started;                          // the page has been blanked
  uint16_t cells[kPageRows][kPageCols];  // attr << 8 | ch
  uint8_t cursorCol;
  uint8_t cursorRow;
  bool cursorHidden;
  bool changed;          // something to draw
  uint32_t changedRows;  // rows with a cell changed since the last draw
};

// The video services over a page: cells outside it are ignored (put) or read
// as 0 (get).
void PagePut(PageMemory* page, uint8_t col, uint8_t row, uint8_t ch, uint8_t attr);
uint16_t PageGet(PageMemory* page, uint8_t col, uint8_t row);
void PageSetCursor(PageMemory* page, uint8_t col, uint8_t row);
// The cursor-shape service: a start line with bit 5 set hides the cursor.
void PageCursorShape(PageMemory* page, uint8_t startLine);
// Blanks the page if it is not started yet.
void PageStart(PageMemory* page);
// A draw took everything: nothing is left to draw.
void PageDrawn(PageMemory* page);
