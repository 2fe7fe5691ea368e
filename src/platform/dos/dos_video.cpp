// The colour text page at B800h and the BIOS cursor.
#include "platform/dos/real_mode.h"
#include "platform/video.h"

namespace {

constexpr uint16_t kTextSeg = 0xB800;

bool OnPage(uint8_t col, uint8_t row) {
  return col >= 1 && col <= kScreenCols && row >= 1 && row <= kScreenRows;
}

// Two bytes a cell from offset 0: column 3 of row 1 is at 4. OnPage must hold first, as column 0
// there would wrap to 0xFFFE.
uint16_t CellOffset(uint8_t col, uint8_t row) {
  return static_cast<uint16_t>(((row - 1) * kScreenCols + (col - 1)) * 2);
}

}  // namespace

void VideoPutCell(uint8_t col, uint8_t row, uint8_t ch, uint8_t attr) {
  if (!OnPage(col, row)) {
    return;
  }
  // The attribute goes in the high byte: 'A' with 0x07 is stored as 0x0741.
  FarPoke16(kTextSeg, CellOffset(col, row), static_cast<uint16_t>((attr << 8) | ch));
}

uint16_t VideoGetCell(uint8_t col, uint8_t row) {
  if (!OnPage(col, row)) {
    return 0;
  }
  return FarPeek16(kTextSeg, CellOffset(col, row));
}

void VideoSetCursor(uint8_t col, uint8_t row) {
  if (!OnPage(col, row)) {
    return;
  }
  RealRegs r = RealCall(0x0200);  // set cursor position, page 0
  // The BIOS counts from 0: column 5, row 2 becomes 0x0104.
  r.dx = static_cast<uint16_t>(((row - 1) << 8) | (col - 1));
  RealInt<0x10>(&r);
}
