// Where the console's plain lines and the bell reach the sysop when the page
// is not shown to them, and the attaching of the sysop's terminal.
#include <unistd.h>

#include "platform/console.h"
#include "platform/host/board_log.h"
#include "platform/host/caller_line.h"
#include "platform/host/host_video.h"
#include "platform/host/monotonic_clock.h"
#include "platform/host/sysop_terminal.h"
#include "platform/hosted/bell_limit.h"
#include "platform/hosted/screen_diff.h"
#include "platform/keyboard.h"

namespace {

constinit bool reportCleared = false;

// The descriptor of standard error when nobody but the caller would read it.
bool StderrIsCallersLine() {
  return CallersLineFile(2);
}

// Where a line for the sysop goes besides the page; -1 when the page shows it
// or nobody but the caller would read it. Standard output may be the caller's
// line (boards run doors on a pseudo-terminal), so only the help goes there;
// the rest goes to standard error, which boards log, except that once the
// run is known to be remote a standard error that is the caller's line
// itself gets nothing.
int PlainLineFd(PlainLineKind kind) {
  if (ScreenShown()) {
    return -1;
  }
  if (kind == PlainLineKind::kReport) {
    return 1;  // the program's own output
  }
  if (TerminalAttached() && !TerminalLocal() && StderrIsCallersLine()) {
    return -1;
  }
  return 2;
}

constinit DrawBuffer plainLine = {};

// A line the page holds, to where the sysop reads it when the page is not
// shown: colours only on a terminal, plain text and a line end elsewhere.
void PassOn(const Str255& s, PlainLineKind kind) {
  const int fd = PlainLineFd(kind);
  if (fd < 0) {
    return;
  }
  const bool tty = isatty(fd);
  plainLine.len = 0;
  if (kind == PlainLineKind::kReport && tty && !reportCleared) {
    DrawAppendText(&plainLine, "\x1b[H\x1b[2J");
    reportCleared = true;
  }
  if (tty) {
    DrawAppendSgr(&plainLine, ConsoleTextAttr());
  }
  // Every byte as its glyph: a control byte in a message never acts.
  for (int i = 0; i < s.len; ++i) {
    DrawAppendGlyph(&plainLine, s.text[i]);
  }
  DrawAppendText(&plainLine, tty ? "\x1b[0m\r\n" : "\n");
  WriteBounded(fd, plainLine.data, plainLine.len);
}

}  // namespace

void ConsoleAttach(bool localMode) {
  TerminalAttach(localMode);
  BoardLogModeKnown();
  if (ScreenShown()) {
    ScreenRepaint();
  }
}

void ConsolePlainLine(const Str255& s, PlainLineKind kind) {
  ConsoleWrite(s);
  ConsoleWriteLn();
  PassOn(s, kind);
}

void ConsoleEchoLine(const Str255& s) {
  PassOn(s, PlainLineKind::kDiagnostic);
}

namespace {

constinit BellLimit bells = {};

}  // namespace

void SpeakerBell() {
  if (!BellAllowed(&bells, MonotonicMs())) {
    return;
  }
  if (ScreenShown()) {
    DrawAppendText(TerminalOutput(), "\a");
    TerminalWritePending();
    return;
  }
  const int fd = PlainLineFd(PlainLineKind::kDiagnostic);
  if (fd >= 0 && isatty(fd)) {
    WriteBounded(fd, "\a", 1);
  }
}

// A terminal has no tone of a pitch: each tone rings the bell once.
void SpeakerTone(uint16_t) {
  SpeakerBell();
}

void SpeakerOff() {}
