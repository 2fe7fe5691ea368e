#include "doorkit/output.h"

#include "doorkit/ansi_emulator.h"
#include "doorkit/door_state.h"
#include "doorkit/fossil.h"
#include "platform/console.h"

namespace {

// Foreground texts by PC colour. The dark colours (0-7) reset the attributes
// and end in the background suffix below; the bright ones set bold only.
constexpr const char* kForeText[16] = {
    "\x1b[0;30",   // 0 black
    "\x1b[0;34",   // 1 blue
    "\x1b[0;32",   // 2 green
    "\x1b[0;36",   // 3 cyan
    "\x1b[0;31",   // 4 red
    "\x1b[0;35",   // 5 magenta
    "\x1b[0;33",   // 6 brown
    "\x1b[0;37",   // 7 light grey
    "\x1b[1;30m",  // 8 dark grey
    "\x1b[1;34m",  // 9 light blue
    "\x1b[1;32m",  // 10 light green
    "\x1b[1;36m",  // 11 light cyan
    "\x1b[1;31m",  // 12 light red
    "\x1b[1;35m",  // 13 light magenta
    "\x1b[1;33m",  // 14 yellow
    "\x1b[1;37m",  // 15 white
};

// What a dark foreground ends with, by background: black needs no restating.
constexpr const char* kBackSuffix[8] = {
    "m",     // 0 black
    ";44m",  // 1 blue
    ";42m",  // 2 green
    ";46m",  // 3 cyan
    ";41m",  // 4 red
    ";45m",  // 5 magenta
    ";43m",  // 6 brown
    ";47m",  // 7 light grey
};

// Background texts by PC colour.
constexpr const char* kBackText[8] = {
    "\x1b[40m",  // 0 black
    "\x1b[44m",  // 1 blue
    "\x1b[42m",  // 2 green
    "\x1b[46m",  // 3 cyan
    "\x1b[41m",  // 4 red
    "\x1b[45m",  // 5 magenta
    "\x1b[43m",  // 6 brown
    "\x1b[47m",  // 7 light grey
};

// The kit's local text window: row 25 belongs to the status line.
constexpr uint8_t kWindowRight = 80;
constexpr uint8_t kWindowBottom = 24;

void SendToCaller(const Str255& s) {
  if (!DoorState.LocalMode) {
    FossilSend(s);
  }
}

// Writes head then tail through send, as one string whenever both fit, so
// the caller gets one call for a line and its end; a longer text still gets
// every byte of both.
void SendJoined(void (*send)(const Str255&), const Str255& head, const char* tail) {
  Str255 t = StrOf(tail);
  if (head.len + t.len <= kStr255Max) {
    Str255 joined = head;
    StrAppend(joined, t);
    send(joined);
    return;
  }
  send(head);
  send(t);
}

}  // namespace

void SendRaw(const Str255& s) {
  SendToCaller(s);
  if (DoorState.AnsiOn) {
    AnsiLocalWrite(s);
    return;
  }
  ConsoleWrite(s);
}

void SendLine(const Str255& s) {
  if (!DoorState.LocalMode) {
    SendJoined(FossilSend, s, "\r\n");
  }
  if (DoorState.AnsiOn) {
    SendJoined(AnsiLocalWrite, s, "\n\r");
    return;
  }
  ConsoleWrite(s);
  ConsoleWriteLn();
}

void NewLine() {
  SendLine(Str255{});
}

void PipeWrite(const Str255& s) {
  int i = 1;
  while (i <= s.len) {
    const uint8_t ch = StrAt(s, i);
    if (ch != '|') {
      SendRaw(StrOfChar(ch));
      ++i;
      continue;
    }
    const Str255 code = StrCopy(s, i + 1, 2);
    ++i;
    if (StrEqual(code, "CR")) {
      NewLine();
      i += 2;
      continue;
    }
    int32_t n = 0;
    if (code.len == 0 || !StrToNumber(code, &n)) {
      SendRaw(StrOfChar('|'));
      continue;
    }
    if (n >= 1 && n <= 15) {
      SetFore(static_cast<uint8_t>(n));
    } else if (n >= 16 && n <= 23) {
      SetBack(static_cast<uint8_t>(n - 16));
    }
    i += 2;
  }
}

void PipeWriteLn(const Str255& s) {
  PipeWrite(s);
  NewLine();
}

void SetFore(uint8_t colour) {
  if (!DoorState.AnsiOn) {
    return;
  }
  Str255 text{};
  if (colour <= 7) {
    // A background above 7 has no text of its own; the local side shows its
    // low three bits, so the caller is told that same background.
    text = StrOf(kForeText[colour]);
    StrAppend(text, kBackSuffix[DoorState.CurBack & 7]);
  } else if (colour <= 15) {
    text = StrOf(kForeText[colour]);
  }
  ConsoleTextColor(colour);
  DoorState.CurFore = colour;
  SendToCaller(text);
}

void SetBack(uint8_t colour) {
  if (!DoorState.AnsiOn) {
    return;
  }
  ConsoleTextBackground(colour);
  DoorState.CurBack = colour;
  if (colour <= 7) {
    SendToCaller(StrOf(kBackText[colour]));
  }
}

void SetColours(uint8_t fore, uint8_t back) {
  SetFore(fore);
  SetBack(back);
}

void MoveCursor(uint8_t column, uint8_t row) {
  if (!DoorState.AnsiOn) {
    return;
  }
  ConsoleGotoXY(column, row);
  Str255 text = StrOf("\x1b[");
  StrAppend(text, WordToStr(row));
  StrAppendChar(text, ';');
  StrAppend(text, WordToStr(column));
  StrAppendChar(text, 'H');
  SendToCaller(text);
}

void ClearScreen() {
  if (!DoorState.AnsiOn) {
    NewLine();
    return;
  }
  // BBS terminals home the cursor on ESC "[2J"; xterm-class ones (telnet and
  // ssh clients, tmux, PuTTY) leave it where it was, so the home is sent too.
  SendToCaller(StrOf("\x1b[2J\x1b[H"));
  // A scroll region set by text on screen ends here: the whole window of
  // rows 1-24 comes back before it is cleared.
  ConsoleWindow(1, 1, kWindowRight, kWindowBottom);
  ConsoleClrScr();
}

void ClearToEol() {
  if (DoorState.AnsiOn) {
    SendToCaller(StrOf("\x1b[K"));
  }
  ConsoleClrEol();
}
