// Where the console's plain lines and the bell reach the sysop when the page
// is not shown to them, and the showing of the page once the mode is known.
#include <windows.h>

#include "platform/console.h"
#include "platform/hosted/bell_limit.h"
#include "platform/keyboard.h"
#include "platform/win/console_window.h"
#include "platform/win/win_ticks.h"
#include "platform/win/win_video.h"
#include "util/cp437.h"

namespace {

constinit BellLimit bells = {};

// Where a line for the sysop goes besides the page: nowhere when the page
// shows it; the help to standard output, the rest to standard error, which
// boards log. A console gets it in its colours, anything else as UTF-8
// glyphs (never a control byte) and CR LF.
void PassOn(const Str255& s, PlainLineKind kind) {
  if (ScreenShown()) {
    return;
  }
  HANDLE h = GetStdHandle(kind == PlainLineKind::kReport ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (h == nullptr || h == INVALID_HANDLE_VALUE ||
      ConsoleWindowWriteLine(h, s.text, s.len, ConsoleTextAttr())) {
    return;
  }
  char bytes[kStr255Max * 3 + 2];
  size_t len = 0;
  for (int i = 0; i < s.len; ++i) {
    len += Cp437ToUtf8(s.text[i], bytes + len);
  }
  bytes[len++] = '\r';
  bytes[len++] = '\n';
  DWORD done = 0;
  WriteFile(h, bytes, static_cast<DWORD>(len), &done, nullptr);
}

}  // namespace

void ConsoleAttach(bool) {
  ScreenShow();
}

void ConsolePlainLine(const Str255& s, PlainLineKind kind) {
  ConsoleWrite(s);
  ConsoleWriteLn();
  PassOn(s, kind);
}

void ConsoleEchoLine(const Str255& s) {
  PassOn(s, PlainLineKind::kDiagnostic);
}

// The board's log notes are the Linux program's; this program keeps none yet.
void ConsoleLogNote(LogNote) {}

// The console's bell, where the sysop is: on the window that shows the page,
// or on a standard error that is a console.
void SpeakerBell() {
  if (!BellAllowed(&bells, WinMonotonicMs())) {
    return;
  }
  ConsoleWindowBell(ScreenShown() ? nullptr : GetStdHandle(STD_ERROR_HANDLE));
}

// A console has no tone of a pitch: each tone rings the bell once.
void SpeakerTone(uint16_t) {
  SpeakerBell();
}

void SpeakerOff() {}
