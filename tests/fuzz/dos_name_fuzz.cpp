// Arbitrary names through the Linux program's DOS-name resolver and opener,
// in a scratch tree of mixed-case directories, files, a FIFO and a symbolic
// link loop. The resolved path is written into a buffer of exactly the size
// given (the sanitizer sees any byte past it), the result is one of the
// documented DOS errors, a resolved name exists, an opened name is a regular
// file, and no descriptor is left open.
//
// Input: a byte for the room beyond the name's length (0-7), then the name.
// Names with ".." or a leading separator are only resolved, never opened, so
// nothing outside the tree is read.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/dos_names.h"
#include "scratch_dir.h"

namespace {

int home = -1;  // the directory the fuzzer reads its corpus from

void Require(bool ok, const char* what) {
  if (!ok) {
    (void)std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

void Write(const char* path, const char* text) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Require(fd >= 0, "scratch file made");
  const ssize_t len = static_cast<ssize_t>(std::strlen(text));
  Require(write(fd, text, static_cast<size_t>(len)) == len, "scratch file written");
  close(fd);
}

// The scratch tree, removed when the fuzzer exits.
const ScratchDir& Scratch() {
  static const ScratchDir dir("vrasko-dos-names");
  return dir;
}

// The number the next open would get; only the number is kept.
int LowestFreeDescriptor() {
  const int fd = dup(0);
  const int number = fd;
  if (fd >= 0) {
    close(fd);
  }
  return number;
}

void CheckName(uint8_t roomByte, const uint8_t* name, size_t len) {
  const size_t room = len + 1 + (roomByte & 7);
  std::vector<char> out(room);
  const uint8_t resolved = ResolveDosName(name, len, out.data(), room);
  Require(resolved == 0 || resolved == 2 || resolved == 3, "resolving gives 0, 2 or 3");
  if (resolved == 0) {
    Require(std::memchr(out.data(), '\0', room) != nullptr, "the path ends within its room");
    struct stat st;
    Require(lstat(out.data(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR),
            "a resolved name is there");
  }

  const std::string text(reinterpret_cast<const char*>(name), len);
  if (len == 0 || name[0] == '/' || name[0] == '\\' || text.find("..") != std::string::npos) {
    return;
  }
  const int freeBefore = LowestFreeDescriptor();
  int fd = -1;
  bool lfLineEnds = false;
  const uint8_t opened = OpenDosFile(name, len, &fd, &lfLineEnds);
  Require(opened == 0 || opened == 2 || opened == 3 || opened == 4 || opened == 5,
          "opening gives 0 or a DOS error");
  Require((opened == 0) == (fd >= 0), "a descriptor exactly when the open worked");
  if (fd >= 0) {
    struct stat st;
    Require(fstat(fd, &st) == 0 && S_ISREG(st.st_mode), "only a regular file opens");
    close(fd);
  }
  Require(LowestFreeDescriptor() == freeBefore, "no descriptor left open");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  const std::string& dir = Scratch().Path();
  Require(!dir.empty(), "scratch directory made");
  home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Require(home >= 0 && chdir(dir.c_str()) == 0, "into the scratch directory");
  for (const char* d : {"Bbs", "Bbs/Node1", "BBS", "BBS/node1", "empty"}) {
    Require(mkdir(d, 0755) == 0, "scratch directory made");
  }
  Write("Bbs/Node1/door.sys", "COM1:\n\n\n\n19200\n");
  Write("Bbs/Node1/DORINFO1.DEF", "BBS\r\n\x1a\r\n");
  Write("BBS/node1/DOOR.SYS", "COM2:\r\n");
  Write("vrasko.cfg", "x\r\n");
  Write("VRASKO.CFG", "y\n");
  Require(mkfifo("pipe", 0644) == 0, "FIFO made");
  Require(symlink("loop", "loop") == 0, "link loop made");
  Require(fchdir(home) == 0, "back home");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  Require(chdir(Scratch().Path().c_str()) == 0, "into the scratch directory");
  CheckName(data[0], data + 1, size - 1);
  Require(fchdir(home) == 0, "back home");
  return 0;
}
