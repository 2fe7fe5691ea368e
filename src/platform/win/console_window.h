// The console window the door runs in (a board gives each node its own, or
// the sysop runs the door in one): found at the start through CONOUT$ and
// CONIN$, whatever the standard handles are; the page drawn on it once the
// run's mode is known, cell by cell, each CP437 character as its Unicode
// glyph and the PC attribute as the console's own (they are the same bits);
// keys read from it. Its input mode and cursor are kept and given back.
// Without a console (a board that starts doors hidden) nothing is shown.
#pragma once
#include <stdint.h>
#include <windows.h>

#include "platform/hosted/screen_diff.h"

// Once, at the start: finds the console and keeps its mode; quick-edit
// selection, which would stop every write to the window, is switched off.
void ConsoleWindowOpen();
// From now on the page is shown (when there is a console): the next draw
// paints it all, at the top of the window.
void ConsoleWindowShow();
bool ConsoleWindowShown();
// The console's buffer changed its size: the page is laid out anew and
// painted whole at the next draw (ConsoleWindowTakeRepaint says so once).
void ConsoleWindowResized();
bool ConsoleWindowTakeRepaint();
// Draws the rows in rows (row r as bit r-1) and puts the cursor (hidden when
// cursorOn is false).
void ConsoleWindowDraw(const uint16_t (*page)[kPageCols], uint32_t rows, int cursorCol,
                       int cursorRow, bool cursorOn);
// At the end: the status row erased, the cursor at its start, shown.
void ConsoleWindowFinish();
// The console's input (nullptr when there is none, or it ended).
HANDLE ConsoleWindowInput();
void ConsoleWindowDropInput();
// Gives the console its input mode and cursor back; safe to repeat. Also
// done when the process dies of a fault, before the system ends it.
void ConsoleWindowRestore();
// Rings the console's bell: on the window (h nullptr) or on h when it is a
// console.
void ConsoleWindowBell(HANDLE h);
// Writes a line to a console handle in the attribute given, each character
// as its glyph; false when h is no console.
bool ConsoleWindowWriteLine(HANDLE h, const uint8_t* text, int len, uint8_t attr);
