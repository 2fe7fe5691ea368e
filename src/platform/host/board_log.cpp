#include "platform/host/board_log.h"

#include <errno.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/host/caller_line.h"
#include "platform/host/descriptors.h"
#include "platform/host/signal_waits.h"
#include "platform/host/sysop_terminal.h"
#include "platform/process.h"

namespace {

// A line that the one reading it does not take within this is dropped.
constexpr int kWriteTimeoutMs = 2000;
// Polls ended by a signal in a row after which a line is dropped: a poll
// that fails so every time must not hold the door.
constexpr int kInterruptsMax = 4;
constexpr size_t kNoteMax = 400;
constexpr int kWaitingMax = 4;

struct Notes {
  char waiting[kWaitingMax][kNoteMax];
  size_t lengths[kWaitingMax];
  int count;
  bool modeKnown;
};

constinit Notes notes = {};

constexpr char kPrefix[] = "vrasko: ";

// The note as its line: the prefix, the text with every byte outside
// printable ASCII as '?', cut to fit, and LF.
size_t Compose(const char* text, char* out) {
  size_t len = 0;
  for (const char* p = kPrefix; *p != '\0'; ++p) {
    out[len++] = *p;
  }
  for (const char* p = text; *p != '\0' && len < kNoteMax - 1; ++p) {
    const uint8_t ch = static_cast<uint8_t>(*p);
    out[len++] = (ch >= 0x20 && ch < 0x7F) ? static_cast<char>(ch) : '?';
  }
  out[len++] = '\n';
  return len;
}

// Once the mode is known: standard error, unless it is the caller's line or
// the terminal the page is drawn on.
bool StderrTakesNotes() {
  const int screen = TerminalScreenFd();
  return !CallersLineFile(2) && !(screen >= 0 && SameFile(2, screen));
}

void WriteWaiting(bool allowed) {
  for (int i = 0; i < notes.count; ++i) {
    if (allowed) {
      WriteBounded(2, notes.waiting[i], notes.lengths[i]);
    }
  }
  notes.count = 0;
}

}  // namespace

void WriteBounded(int fd, const char* bytes, size_t len) {
  size_t done = 0;
  int interrupts = 0;
  while (done < len) {
    struct pollfd p = {fd, POLLOUT, 0};
    const int ready = WaitPoll(&p, 1, kWriteTimeoutMs);
    if (ready < 0 && errno == EINTR && ++interrupts < kInterruptsMax) {
      continue;
    }
    if (ready <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      return;
    }
    const ssize_t n = write(fd, bytes + done, len - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      return;
    }
  }
}

void BoardLogNote(const char* text) {
  if (!notes.modeKnown) {
    if (notes.count < kWaitingMax) {
      notes.lengths[notes.count] = Compose(text, notes.waiting[notes.count]);
      ++notes.count;
    }
    return;
  }
  if (StderrTakesNotes()) {
    char line[kNoteMax];
    WriteBounded(2, line, Compose(text, line));
  }
}

void BoardLogModeKnown() {
  notes.modeKnown = true;
  WriteWaiting(StderrTakesNotes());
}

void BoardLogAtEnd() {
  WriteWaiting(true);
}

// The application's word for the board's log: a mode word it does not know.
void ConsoleLogNote(LogNote note) {
  if (note != LogNote::kUnknownModeWord) {
    return;
  }
  const Str255 word = ArgWord(2);
  char shown[kStr255Max + 1];
  memcpy(shown, word.text, word.len);
  shown[word.len] = '\0';
  char text[kNoteMax];
  if (word.len == 0) {
    (void)snprintf(text, sizeof text, "no mode word (the second word, ADOPT or THANKS) was given");
  } else {
    (void)snprintf(text, sizeof text,
                   "the mode word \"%s\" (the second word) is neither ADOPT nor THANKS", shown);
  }
  const size_t used = strlen(text);
  (void)snprintf(text + used, sizeof text - used,
                 ", so the caller was shown the command-line error screen: mend the door's command "
                 "line on the board");
  BoardLogNote(text);
}
