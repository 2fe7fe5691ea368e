#include "doorkit/chat.h"

#include "doorkit/door_state.h"
#include "doorkit/output.h"
#include "doorkit/supervision.h"
#include "platform/console.h"

namespace {

constexpr uint8_t kLocalColour = 9;    // light blue: the sysop
constexpr uint8_t kRemoteColour = 12;  // light red: the caller
constexpr uint8_t kEsc = 27;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kBlank = 32;
constexpr uint8_t kWrapColumn = 78;
constexpr uint8_t kLongestWrappedWord = 20;
constexpr int kLineWidth = 80;

struct ChatLine {
  Str255 word;        // typed since the last blank or line end
  uint8_t wordStart;  // cursor column just after the last blank; 0: none on this line
};

// Carries a short word that has passed the wrap column to the next line.
void WrapWord(ChatLine& line) {
  if (ConsoleWhereX() <= kWrapColumn || line.word.len < 1 || line.word.len > kLongestWrappedWord) {
    return;
  }
  if (line.wordStart == 0) {
    NewLine();
    line.word.len = 0;
    return;
  }
  // Bounded: a cursor that does not step back (e.g. text swallowed by an
  // escape sequence still open on the local screen) must not hang the chat.
  for (int i = 0; i < kLineWidth && ConsoleWhereX() > line.wordStart; ++i) {
    Str255 rubOut = StrOfChar(kBackspace);
    StrAppendChar(rubOut, kBlank);
    StrAppendChar(rubOut, kBackspace);
    SendRaw(rubOut);
  }
  NewLine();
  SendRaw(line.word);
}

void TakeChatKey(uint8_t key, ChatLine& line) {
  SendRaw(StrOfChar(key));
  if (key == kBackspace) {
    Str255 erase = StrOfChar(kBlank);
    StrAppendChar(erase, kBackspace);
    SendRaw(erase);
    if (line.word.len > 0) {
      --line.word.len;
    }
  } else if (key == kCr) {
    SendRaw(StrOfChar(kLf));
    line.wordStart = 0;
    line.word.len = 0;
  } else if (key == kBlank) {
    line.wordStart = ConsoleWhereX();
    line.word.len = 0;
  } else {
    StrAppendChar(line.word, key);
  }
  WrapWord(line);
}

}  // namespace

void ChatMode() {
  const uint8_t entryFore = DoorState.CurFore;
  SetBack(0);
  NewLine();
  PipeWriteLn(StrOf("|01[|09You are now in CHAT, ALT-C quits|01]"));
  SetFore(kLocalColour);
  bool lastRemote = false;
  ChatLine line{};
  for (;;) {
    // The chat's own key wait, below GetKey: ALT-C here ends the chat.
    bool chatAsked = false;
    const uint8_t key = WaitKey(&chatAsked);
    if (key == kEsc || DoorState.ChatEndRequest) {
      break;
    }
    if (DoorState.KeyFromRemote != lastRemote) {
      lastRemote = DoorState.KeyFromRemote;
      SetFore(lastRemote ? kRemoteColour : kLocalColour);
    }
    TakeChatKey(key, line);
    if (DoorState.ChatEndRequest) {
      break;
    }
  }
  DoorState.ChatEndRequest = false;
  if (line.word.len > 0) {
    NewLine();
  }
  PipeWriteLn(StrOf("|13Chat with ya later.."));
  SetFore(entryFore);
}
