/*
 * Turns libvterm's cells into PC colour numbers, characters and UTF-8 text, keeping no state.
 * PcColoursOf translates both colours through PcColour first and applies bold to the result.
 */
#include "oracle/vterm_cells.h"

namespace {

// ANSI colour index (red 1, ..., as SGR numbers them) to PC colour (blue 1).
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The default flags are tested first, since a default colour also carries an index or RGB value of
// its own.
int PcColour(const VTermColor& colour, bool isFore) {
  if (isFore && VTERM_COLOR_IS_DEFAULT_FG(&colour)) {
    return 7;
  }
  if (!isFore && VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return 0;
  }
  if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15) {
    return -1;
  }
  const int idx = colour.indexed.idx;
  // The low three bits pick the hue and bit 3 the brightness: index 9 gives 4 + 8 = 12.
  return kAnsiToPc[idx & 7] + (idx & 8);
}

}  // namespace

PcColours PcColoursOf(const VTermScreenCell& cell) {
  PcColours colours = {PcColour(cell.fg, true), PcColour(cell.bg, false)};
  // Without the lower bound a colour of -1 would turn into 7.
  if (cell.attrs.bold && colours.fore >= 0 && colours.fore < 8) {
    colours.fore += 8;
  }
  return colours;
}

uint32_t CharOf(const VTermScreenCell& cell) {
  return cell.chars[0] == 0 ? ' ' : cell.chars[0];
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
