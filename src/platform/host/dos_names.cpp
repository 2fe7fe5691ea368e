#include "platform/host/dos_names.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint8_t kFileNotFound = 2;
constexpr uint8_t kPathNotFound = 3;
constexpr uint8_t kTooManyOpenFiles = 4;
constexpr uint8_t kAccessDenied = 5;

uint8_t DosErrorOfOpen(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    default:
      return kAccessDenied;  // EACCES, EPERM, EISDIR and the rest
  }
}

// A file written on Linux has no CR at all: then LF ends its lines. One
// that has CRs and also an LF without a CR before it mixes the two (a line
// edited on Linux in a DOS file). Only the text up to character 26 counts, as
// the door reads no further.
void ScanLineEnds(int fd, bool* noCr, bool* mixed) {
  bool cr = false;
  bool loneLf = false;
  uint8_t previous = 0;
  uint8_t block[4096];
  for (;;) {
    const ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      cr = true;  // read by the kit's rule: the reads proper report the error
      break;
    }
    if (n == 0) {
      break;
    }
    ssize_t i = 0;
    for (; i < n && block[i] != 26; ++i) {
      cr = cr || block[i] == '\r';
      loneLf = loneLf || (block[i] == '\n' && previous != '\r');
      previous = block[i];
    }
    if (i < n) {
      break;
    }
  }
  *noCr = !cr;
  *mixed = cr && loneLf;
}

uint8_t Fold(uint8_t ch) {
  return (ch >= 'A' && ch <= 'Z') ? static_cast<uint8_t>(ch + 32) : ch;
}

bool SameIgnoringCase(const char* a, const char* b, size_t len) {
  for (size_t i = 0; i < len; ++i) {
    if (Fold(static_cast<uint8_t>(a[i])) != Fold(static_cast<uint8_t>(b[i]))) {
      return false;
    }
  }
  return b[len] == '\0';
}

bool IsDirectory(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0;
}

// Finds the entry of directory dir (the path so far, "" for the current one)
// that spells comp without regard to case; a directory when mustBeDir. The
// entry is appended to path (whose first base bytes are dir). False: none.
bool MatchComponent(char* path, size_t base, size_t cap, const char* comp, size_t compLen,
                    bool mustBeDir) {
  if (base + compLen + 1 > cap) {
    return false;
  }
  memcpy(path + base, comp, compLen);
  path[base + compLen] = '\0';
  if (Exists(path) && (!mustBeDir || IsDirectory(path))) {
    return true;  // the exact spelling comes first
  }
  path[base] = '\0';
  DIR* dir = opendir(base == 0 ? "." : path);
  if (dir == nullptr) {
    return false;
  }
  char best[256];
  bool found = false;
  while (struct dirent* entry = readdir(dir)) {
    if (!SameIgnoringCase(comp, entry->d_name, compLen)) {
      continue;
    }
    if (found && strcmp(entry->d_name, best) >= 0) {
      continue;
    }
    memcpy(path + base, entry->d_name, compLen + 1);
    if (mustBeDir && !IsDirectory(path)) {
      path[base] = '\0';
      continue;
    }
    memcpy(best, entry->d_name, compLen + 1);
    found = true;
  }
  closedir(dir);
  if (found) {
    memcpy(path + base, best, compLen + 1);
  }
  return found;
}

}  // namespace

uint8_t ResolveDosName(const uint8_t* name, size_t len, char* out, size_t outSize) {
  if (len == 0 || len + 1 > outSize || len > 255 || memchr(name, '\0', len) != nullptr) {
    return kFileNotFound;  // a NUL would cut the name into another one
  }
  memcpy(out, name, len);
  out[len] = '\0';
  struct stat st;
  if (stat(out, &st) == 0 || (errno != ENOENT && errno != ENOTDIR)) {
    return 0;  // there as given, or there but not ours to read: open tells
  }

  char given[256];
  for (size_t i = 0; i < len; ++i) {
    given[i] = (name[i] == '\\') ? '/' : static_cast<char>(name[i]);
  }
  given[len] = '\0';
  size_t pathLen = 0;
  if (given[0] == '/') {
    out[pathLen++] = '/';
  }
  out[pathLen] = '\0';
  size_t pos = 0;
  while (pos < len) {
    while (pos < len && given[pos] == '/') {
      ++pos;
    }
    size_t end = pos;
    while (end < len && given[end] != '/') {
      ++end;
    }
    if (end == pos) {
      break;
    }
    size_t next = end;
    while (next < len && given[next] == '/') {
      ++next;
    }
    const bool last = (next >= len);
    const size_t compLen = end - pos;
    if (!MatchComponent(out, pathLen, outSize, given + pos, compLen, !last)) {
      return last ? kFileNotFound : kPathNotFound;
    }
    pathLen += compLen;
    if (!last) {
      out[pathLen++] = '/';
      out[pathLen] = '\0';
    }
    pos = next;
  }
  return pathLen == 0 ? kFileNotFound : 0;
}

uint8_t OpenDosFile(const uint8_t* name, size_t len, int* fdOut, bool* lfLineEnds,
                    bool* mixedLineEnds) {
  *fdOut = -1;
  *lfLineEnds = false;
  bool mixed = false;
  char path[1024];
  const uint8_t resolved = ResolveDosName(name, len, path, sizeof path);
  if (resolved != 0) {
    return resolved;
  }
  // O_NONBLOCK: a FIFO must not hold the door waiting for a writer.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    return DosErrorOfOpen(errno);
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // Directories, devices and pipes are no files to read (an endless device
    // would keep the door reading for ever).
    close(fd);
    return kAccessDenied;
  }
  ScanLineEnds(fd, lfLineEnds, &mixed);
  if (mixedLineEnds != nullptr) {
    *mixedLineEnds = mixed;
  }
  if (lseek(fd, 0, SEEK_SET) != 0) {
    close(fd);
    return kAccessDenied;
  }
  *fdOut = fd;
  return 0;
}
