// The test build's page dump: the first time the keyboard is polled, the
// 80x25 page at B800h (character and attribute of every cell, row by row)
// and then the cursor's column and row (from 1) go to PAGE.DMP.
#include "platform/dos/real_mode.h"
#include "platform/gate.h"
#include "platform/video.h"

namespace {

constexpr uint16_t kTextSeg = 0xB800;
constexpr uint16_t kRowBytes = kScreenCols * 2;

constinit bool dumped = false;
constinit char dumpName[] = "PAGE.DMP";
constinit uint8_t row[kRowBytes] = {};

void Write(uint16_t handle, const uint8_t* bytes, uint16_t count) {
  RealRegs r = RealCall(0x4000);
  r.bx = handle;
  r.cx = count;
  r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(bytes));
  RealInt<0x21>(&r);
}

}  // namespace

void PageDumpOnce() {
  if (dumped) {
    return;
  }
  dumped = true;
  RealRegs r = RealCall(0x3C00);  // create, normal attributes
  r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(dumpName));
  RealInt<0x21>(&r);
  if (r.carry) {
    return;
  }
  const uint16_t handle = r.ax;
  for (uint16_t y = 0; y < kScreenRows; ++y) {
    for (uint16_t i = 0; i < kRowBytes; ++i) {
      row[i] = FarPeek8(kTextSeg, static_cast<uint16_t>(y * kRowBytes + i));
    }
    Write(handle, row, kRowBytes);
  }
  RealRegs cursor = RealCall(0x0300);
  RealInt<0x10>(&cursor);
  const uint8_t place[2] = {static_cast<uint8_t>(LowByte(cursor.dx) + 1),
                            static_cast<uint8_t>(HighByte(cursor.dx) + 1)};
  Write(handle, place, sizeof place);
  RealRegs close = RealCall(0x3E00);
  close.bx = handle;
  RealInt<0x21>(&close);
}
