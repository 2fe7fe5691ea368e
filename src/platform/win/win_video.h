// The page in memory (the video services) and its drawing on the console
// window, by the rows that changed.
#pragma once
#include <stdint.h>

// The run's mode is known: the page is shown on the console from now on
// (when there is one), painted whole at the next draw.
void ScreenShow();
bool ScreenShown();
// Draws what changed since the last draw.
void ScreenRender();
// The cursor-shape service: a start line with bit 5 set hides the cursor.
void ScreenCursorShape(uint8_t startLine);
// At the end of the process: the last page, the status row erased.
void ScreenFinish();
