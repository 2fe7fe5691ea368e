// What a descriptor is: which file it names, whether two name the same one,
// and whether it can carry a caller's line.
#pragma once
#include <stdint.h>

// Which file a descriptor refers to: terminals by their device (also when
// reached through /dev/tty), everything else by inode.
struct FileId {
  bool valid;
  bool device;
  uint64_t major;
  uint64_t minor;
};

// The file fd names; not valid for a descriptor that is not open.
FileId FileIdOf(int fd);
// False when either is not valid.
bool SameFile(const FileId& a, const FileId& b);
// The one rule for descriptors: true when a and b name the same file (the
// same terminal, however it was opened).
bool SameFile(int a, int b);

enum class LineKind : uint8_t {
  kNone,  // not open in that direction, or nobody is at the other end
  kSocket,
  kPipe,  // a pipe or FIFO
  kTerminal,
};

// What fd is as one end of a line: a socket, pipe, FIFO or terminal open in
// the needed direction. /dev/null and regular files are no line.
LineKind LineKindOf(int fd, bool forWrite);

// Why a descriptor a board hands down (DOOR32.SYS) is no caller's line, in
// the order the checks are made; kNone when it is one.
enum class HandedDownFault : uint8_t {
  kNone,
  kNotOpen,
  kCloseOnExec,       // one of the door's own descriptors: the board's was not inherited
  kNotBothWays,       // not open for reading and writing
  kNotConnectedLine,  // not a connected socket (its peer still there) or a terminal
};

// A handed-down descriptor is a line only when it is inherited, open both
// ways, and a terminal or a socket connected to a peer that has not gone.
// A listening socket, an unconnected datagram socket, a FIFO (no two-way
// line by itself), a regular file, a directory and /dev/null are not.
HandedDownFault HandedDownLineFault(int fd);
