// libvterm's cells read in PC terms, for the terminals the tests draw on: the
// ANSI colour order mapped to the PC's, bold with colours 0-7 as 8-15, and
// the default colours as 7 on 0.
#pragma once
#include <vterm.h>

#include <cstdint>
#include <string>

// A cell's PC colours: foreground 0-15 and background 0-7, -1 where the cell
// holds a colour the PC has not (an RGB or a palette colour past 15).
struct PcColours {
  int fore;
  int back;
};
PcColours PcColoursOf(const VTermScreenCell& cell);

// The cell's character, an empty cell read as a blank.
uint32_t CharOf(const VTermScreenCell& cell);

// Appends a code point below U+10000 as UTF-8.
void AppendUtf8(std::string& out, uint32_t cp);
