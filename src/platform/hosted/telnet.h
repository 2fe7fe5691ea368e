// Telnet on the caller's line, as bytes in and bytes out (no I/O here): the
// caller's bytes are taken out of what a telnet client sends, the client's
// option requests are answered, and the door's bytes are made safe to send.
//
// Received: IAC IAC is one 0FFh byte; CR NUL and CR LF are one CR; every
// other command, option negotiation and sub-negotiation is consumed and never
// given as a caller's byte. The door agrees to suppress go-ahead in both
// directions and to echo on its own side (so clients send a key at a time
// without echoing it themselves) and refuses every other option. It answers
// requests only: a reply that confirms what already holds is never sent, so
// two careful ends cannot loop. The state is a few bytes whatever arrives:
// sub-negotiations are skipped, not kept.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Where one side of an option stands.
enum TelnetOptionState : uint8_t {
  kTelnetNo = 0,
  kTelnetYes,
  kTelnetWantYes,  // offered, no answer yet
};

struct TelnetCodec {
  uint8_t state;  // where in a command the last byte left the decoder
  uint8_t verb;   // WILL, WONT, DO or DONT waiting for its option byte
  bool afterCr;   // a CR was given: a NUL or LF right after it belongs to it
  uint8_t usEcho;
  uint8_t usSga;
  uint8_t themSga;
};

// Room for the replies of TelnetDecode: every reply is three bytes and ends a
// command of three, at most two of them from earlier calls.
inline constexpr size_t TelnetReplyRoom(size_t received) {
  return received + 2;
}
// Room for TelnetOffer.
inline constexpr size_t kTelnetOfferSize = 6;

void TelnetReset(TelnetCodec* codec);

// Decodes count received bytes (a command may continue from the previous call
// and into the next): writes the caller's bytes to keys (at most count; keys
// may be in itself, as no byte is written before it is read) and the replies
// to send to replies (at most TelnetReplyRoom(count)). Returns the
// number of caller's bytes; *replyCount gets the number of reply bytes.
size_t TelnetDecode(TelnetCodec* codec, const uint8_t* in, size_t count, uint8_t* keys,
                    uint8_t* replies, size_t* replyCount);

// The door's own offer on a fresh connection: WILL SGA and WILL ECHO, noted
// as waiting for their answers (which are then not answered). Options already
// agreed are not offered again. Returns the bytes written (at most
// kTelnetOfferSize).
size_t TelnetOffer(TelnetCodec* codec, uint8_t* out);
