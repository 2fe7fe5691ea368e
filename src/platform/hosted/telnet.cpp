#include "platform/hosted/telnet.h"

namespace {

enum : uint8_t {
  kData = 0,
  kIac,     // IAC seen
  kOption,  // IAC and a negotiation verb seen: the option byte comes next
  kSub,     // inside IAC SB ... IAC SE
  kSubIac,  // IAC inside a sub-negotiation
};

constexpr uint8_t kCmdIac = 255;
constexpr uint8_t kCmdDont = 254;
constexpr uint8_t kCmdDo = 253;
constexpr uint8_t kCmdWont = 252;
constexpr uint8_t kCmdWill = 251;
constexpr uint8_t kCmdSb = 250;
constexpr uint8_t kCmdSe = 240;

constexpr uint8_t kOptEcho = 1;
constexpr uint8_t kOptSga = 3;

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;

struct Replies {
  uint8_t* out;
  size_t count;
};

void Reply(Replies* r, uint8_t verb, uint8_t option) {
  r->out[r->count++] = kCmdIac;
  r->out[r->count++] = verb;
  r->out[r->count++] = option;
}

// A DO or DONT is about the door's side of an option, a WILL or WONT about
// the client's. The door does ECHO and SGA on its side and welcomes the
// client's SGA: a request for one of them is agreed once and a withdrawal
// confirmed once, and the answers to the door's own offer get no reply. A
// request for anything else is refused; its withdrawal is already true.
void Negotiate(TelnetCodec* c, uint8_t verb, uint8_t option, Replies* r) {
  const bool ourSide = verb == kCmdDo || verb == kCmdDont;
  const bool positive = verb == kCmdWill || verb == kCmdDo;
  const uint8_t agree = ourSide ? kCmdWill : kCmdDo;
  const uint8_t refuse = ourSide ? kCmdWont : kCmdDont;
  uint8_t* side = nullptr;
  if (option == kOptSga) {
    side = ourSide ? &c->usSga : &c->themSga;
  } else if (option == kOptEcho && ourSide) {
    side = &c->usEcho;
  }
  if (side == nullptr) {
    if (positive) {
      Reply(r, refuse, option);
    }
    return;
  }
  if (positive) {
    if (*side == kTelnetNo) {
      Reply(r, agree, option);
    }
    *side = kTelnetYes;
    return;
  }
  if (*side == kTelnetYes) {
    Reply(r, refuse, option);
  }
  *side = kTelnetNo;
}

// The byte after an IAC; a doubled IAC is the caller's 0FFh.
void AfterIac(TelnetCodec* c, uint8_t byte, uint8_t* keys, size_t* given) {
  c->state = kData;  // NOP, GA, AYT, IP, a stray SE...: nothing for the door
  if (byte == kCmdIac) {
    keys[(*given)++] = kCmdIac;
  } else if (byte >= kCmdWill && byte <= kCmdDont) {
    c->verb = byte;
    c->state = kOption;
  } else if (byte == kCmdSb) {
    c->state = kSub;
  }
}

}  // namespace

void TelnetReset(TelnetCodec* codec) {
  *codec = TelnetCodec{};
}

size_t TelnetDecode(TelnetCodec* c, const uint8_t* in, size_t count, uint8_t* keys,
                    uint8_t* replies, size_t* replyCount) {
  Replies r{replies, 0};
  size_t given = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t byte = in[i];
    switch (c->state) {
      case kData:
        if (byte == kCmdIac) {
          c->afterCr = false;
          c->state = kIac;
        } else if (c->afterCr && (byte == 0 || byte == kLf)) {
          c->afterCr = false;  // the rest of a line end sent as CR NUL or CR LF
        } else {
          c->afterCr = byte == kCr;
          keys[given++] = byte;
        }
        break;
      case kIac:
        AfterIac(c, byte, keys, &given);
        break;
      case kOption:
        Negotiate(c, c->verb, byte, &r);
        c->state = kData;
        break;
      case kSub:
        if (byte == kCmdIac) {
          c->state = kSubIac;
        }
        break;
      default:  // kSubIac
        if (byte == kCmdSe) {
          c->state = kData;
        } else if (byte == kCmdIac) {
          c->state = kSub;  // a doubled 0FFh inside the sub-negotiation
        } else {
          // A client that forgot IAC SE: the sub-negotiation ends here and
          // this byte is the command after the IAC.
          AfterIac(c, byte, keys, &given);
        }
        break;
    }
  }
  *replyCount = r.count;
  return given;
}

size_t TelnetOffer(TelnetCodec* c, uint8_t* out) {
  Replies r{out, 0};
  if (c->usSga == kTelnetNo) {
    Reply(&r, kCmdWill, kOptSga);
    c->usSga = kTelnetWantYes;
  }
  if (c->usEcho == kTelnetNo) {
    Reply(&r, kCmdWill, kOptEcho);
    c->usEcho = kTelnetWantYes;
  }
  return r.count;
}
