// Arbitrary bytes through the output layer on the simulated PC: text with
// escape sequences (remote and local, ANSI on or off), pipe codes and coded
// lines. After every string: the window stays within rows 1-24, the cursor
// within the window, the status line on row 25 untouched, the emulator's
// state whole. The page guard aborts at once on a cell written outside the
// page or on row 25, and on a cursor shown outside the window.
//
// Input: a mode byte (bit 0 local mode, bit 1 ANSI off, bits 2-3 the writer:
// SendRaw, PipeWrite, PrintCodedLine, or each in turn), then strings, each
// a length byte and that many bytes (the last one cut short by the end).
#include <cstdint>

#include "app/coded_lines.h"
#include "doorkit/door_state.h"
#include "doorkit/output.h"
#include "page_guard.h"
#include "platform/console.h"
#include "platform/video.h"
#include "sim/sim.h"

namespace {

using guard::Require;

// A pattern no single colour state draws across the whole row.
uint16_t StatusCell(int col) {
  return static_cast<uint16_t>((0x80 | (col * 7 & 0x7F)) << 8 | (0xB0 + col % 3));
}

void WriteString(int writer, const Str255& s) {
  switch (writer) {
    case 0:
      SendRaw(s);
      return;
    case 1:
      PipeWrite(s);
      return;
    default:
      PrintCodedLine(s);
      return;
  }
}

void CheckInvariants() {
  const int left = ConsoleWindowLeft();
  const int right = ConsoleWindowRight();
  const int top = ConsoleWindowTop();
  const int bottom = ConsoleWindowBottom();
  Require(left >= 1 && left <= right && right <= 80, "window columns within 1-80");
  Require(top >= 1 && top <= bottom && bottom <= 24, "window rows within 1-24");
  Require(ConsoleWhereX() >= 1 && ConsoleWhereX() <= right - left + 1, "cursor column in window");
  Require(ConsoleWhereY() >= 1 && ConsoleWhereY() <= bottom - top + 1, "cursor row in window");
  Require(sim::CursorCol() >= left && sim::CursorCol() <= right, "shown cursor column in window");
  Require(sim::CursorRow() >= top && sim::CursorRow() <= bottom, "shown cursor row in window");
  for (int col = 1; col <= 80; ++col) {
    Require(VideoGetCell(static_cast<uint8_t>(col), 25) == StatusCell(col), "row 25 untouched");
  }
  Require(!DoorState.Ansi.InCsi || DoorState.Ansi.InEscape, "CSI state inside an escape");
  Require(DoorState.Ansi.EmuFore <= 15 && DoorState.Ansi.EmuBack <= 7, "emulator colours in range");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  const uint8_t mode = data[0];
  sim::Reset();
  guard::Reset(false);
  DoorState.LocalMode = (mode & 1) != 0;
  DoorState.AnsiOn = (mode & 2) == 0;
  DoorState.PortOpen = !DoorState.LocalMode;
  DoorState.CurFore = 7;
  DoorState.Ansi.EmuFore = 15;
  ConsoleWindow(1, 1, 80, 24);
  for (int col = 1; col <= 80; ++col) {
    const uint16_t cell = StatusCell(col);
    VideoPutCell(static_cast<uint8_t>(col), 25, static_cast<uint8_t>(cell & 0xFF),
                 static_cast<uint8_t>(cell >> 8));
  }
  guard::Reset(true);
  const int writer = mode >> 2 & 3;
  size_t pos = 1;
  for (int turn = 0; pos < size; ++turn) {
    size_t len = data[pos++];
    if (len > size - pos) {
      len = size - pos;
    }
    WriteString(writer == 3 ? turn % 3 : writer, StrOfBytes(data + pos, len));
    pos += len;
    CheckInvariants();
  }
  return 0;
}
