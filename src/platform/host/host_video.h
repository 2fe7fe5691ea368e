// The page in memory (the video services) and its drawing on the sysop's
// terminal, by differences.
#pragma once
#include <stdint.h>

// A terminal to show the page on was attached, or its size changed: the next
// draw clears it and paints the whole page.
void ScreenRepaint();
bool ScreenShown();
// Draws what changed since the last draw, when the terminal has taken the
// last one.
void ScreenRender();
// The cursor-shape service: a start line with bit 5 set hides the cursor.
void ScreenCursorShape(uint8_t startLine);
// At the end of the process: the last page, the cursor below it.
void ScreenFinish();
