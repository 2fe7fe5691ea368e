// Files over DOS: open for reading (3Dh), read (3Fh), close (3Eh). DOS reads
// the bytes exactly as they are, so the kit's line rule applies unchanged.
#include "platform/dos/real_mode.h"
#include "platform/files.h"

namespace {

constexpr uint8_t kFileNotFound = 2;
constexpr uint8_t kInvalidHandle = 6;
constexpr uint8_t kReadError = 100;

// The name as DOS wants it: ASCIIZ in the data segment.
constinit char asciiz[kStr255Max + 1] = {};

}  // namespace

uint8_t FileOpenRead(const Str255& name, FileHandle* file) {
  file->id = -1;
  file->lfLineEnds = false;
  // An empty name would be taken by DOS as something else; a NUL inside the
  // name would open a shorter one.
  if (name.len == 0) {
    return kFileNotFound;
  }
  for (int i = 0; i < name.len; ++i) {
    if (name.text[i] == 0) {
      return kFileNotFound;
    }
    asciiz[i] = static_cast<char>(name.text[i]);
  }
  asciiz[name.len] = 0;
  RealRegs r = RealCall(0x3D00);  // open, read access
  r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(asciiz));
  RealInt<0x21>(&r);
  if (r.carry) {
    return static_cast<uint8_t>(r.ax);
  }
  file->id = r.ax;
  return 0;
}

uint8_t FileRead(FileHandle* file, uint8_t* buffer, uint16_t max, uint16_t* got) {
  *got = 0;
  if (file->id < 0) {
    return kInvalidHandle;
  }
  RealRegs r = RealCall(0x3F00);
  r.bx = static_cast<uint16_t>(file->id);
  r.cx = max;
  r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(buffer));
  RealInt<0x21>(&r);
  if (r.carry) {
    return kReadError;  // every failing read is the read error, as on Linux
  }
  *got = r.ax > max ? max : r.ax;
  return 0;
}

void FileClose(FileHandle* file) {
  if (file->id >= 0) {
    RealRegs r = RealCall(0x3E00);
    r.bx = static_cast<uint16_t>(file->id);
    RealInt<0x21>(&r);
  }
  file->id = -1;
}
