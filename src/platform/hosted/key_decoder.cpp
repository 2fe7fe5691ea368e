// The key decoder (key_decoder.h). Longer than most files here: it is one
// state machine over the key sequences of several kinds of terminal, with
// the scan codes it answers in, and its states read best side by side.
#include "platform/hosted/key_decoder.h"

#include "platform/hosted/pc_keys.h"
#include "util/cp437.h"

namespace {

enum : uint8_t {
  kGround = 0,
  kEsc,         // ESC seen
  kCsi,         // ESC [
  kCsiBracket,  // ESC [ [ (the Linux console's F1-F5)
  kSs3,         // ESC O
  kUtf8,        // a UTF-8 lead byte seen, continuation bytes to come
};

constexpr uint8_t kEscKey = 27;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kMetaC = 0xE3;  // ALT-C from a terminal that sets the 8th bit
constexpr uint8_t kMetaH = 0xE8;

struct Out {
  uint8_t* bytes;
  size_t len;
};

void Put(Out* out, uint8_t b) {
  if (out->len < kKeyDecodeMaxOut) {
    out->bytes[out->len++] = b;
  }
}

void PutExtended(Out* out, uint8_t scan) {
  Put(out, 0);
  Put(out, scan);
}

void Hold(KeyDecoder* d, uint8_t b) {
  if (d->heldLen < sizeof d->held) {
    d->held[d->heldLen++] = b;
  }
}

void Start(KeyDecoder* d, uint8_t state, uint8_t b) {
  d->state = state;
  d->heldLen = 0;
  d->param = 0;
  d->paramDone = false;
  Hold(d, b);
}

void GiveHeldAsTyped(KeyDecoder* d, Out* out) {
  for (uint8_t i = 0; i < d->heldLen; ++i) {
    Put(out, d->held[i]);
  }
  d->heldLen = 0;
  d->state = kGround;
}

// Scan code of a cursor or editing key named by a final letter (0: none).
uint8_t LetterKeyScan(uint8_t final) {
  switch (final) {
    case 'A':
      return kScanUp;
    case 'B':
      return kScanDown;
    case 'C':
      return kScanRight;
    case 'D':
      return kScanLeft;
    case 'H':
      return kScanHome;
    case 'F':
      return kScanEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return static_cast<uint8_t>(kScanF1 + (final - 'P'));
    case 'Z':
      return kScanShiftTab;
    default:
      return 0;
  }
}

// Scan code of a VT-style "CSI n ~" key (0: none).
uint8_t TildeKeyScan(uint16_t n) {
  switch (n) {
    case 1:
    case 7:
      return kScanHome;
    case 2:
      return kScanIns;
    case 3:
      return kScanDel;
    case 4:
    case 8:
      return kScanEnd;
    case 5:
      return kScanPgUp;
    case 6:
      return kScanPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<uint8_t>(kScanF1 + (n - 11));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<uint8_t>(kScanF1 + 5 + (n - 17));
    case 23:
      return kScanF11;
    case 24:
      return kScanF12;
    default:
      return 0;
  }
}

// The CP437 byte of a typed character; only the upper half, so typing never
// yields a control byte (0: the character has no CP437 glyph).
uint8_t Cp437FromCodePoint(uint32_t cp) {
  for (int ch = 0x80; ch <= 0xFF; ++ch) {
    if (Cp437ToUnicode(static_cast<uint8_t>(ch)) == cp) {
      return static_cast<uint8_t>(ch);
    }
  }
  return 0;
}

void Ground(KeyDecoder* d, uint8_t b, Out* out) {
  const bool afterCr = d->lastWasCr;
  d->lastWasCr = (b == '\r');
  if (b == kEscKey) {
    Start(d, kEsc, b);
    return;
  }
  if (b == '\n' && afterCr) {
    return;  // CR LF from a pipe is one Enter
  }
  if (b == '\r' || b == '\n') {
    Put(out, kEnter);
    return;
  }
  if (b == 127 || b == 8) {
    Put(out, kBackspace);
    return;
  }
  if (b == 0) {
    return;  // a typed NUL would read as the start of an extended key
  }
  if (b >= 0xC2 && b <= 0xF4) {
    Start(d, kUtf8, b);
    if (b < 0xE0) {
      d->codePoint = b & 0x1F;
      d->utf8Left = 1;
    } else if (b < 0xF0) {
      d->codePoint = b & 0x0F;
      d->utf8Left = 2;
    } else {
      d->codePoint = b & 0x07;
      d->utf8Left = 3;
    }
    return;
  }
  Put(out, b);
}

// An unfinished UTF-8 sequence that ends early: a lone meta byte is its ALT
// key, anything else is given byte by byte as it came.
void EndUtf8Early(KeyDecoder* d, Out* out) {
  if (d->heldLen == 1 && d->held[0] == kMetaC) {
    PutExtended(out, kScanAltC);
  } else if (d->heldLen == 1 && d->held[0] == kMetaH) {
    PutExtended(out, kScanAltH);
  } else {
    GiveHeldAsTyped(d, out);
  }
  d->heldLen = 0;
  d->state = kGround;
}

}  // namespace

void KeyDecoderReset(KeyDecoder* d) {
  *d = KeyDecoder{};
}

bool KeyDecoderPending(const KeyDecoder* d) {
  return d->state != kGround;
}

size_t KeyDecodeByte(KeyDecoder* d, uint8_t byte, uint8_t* outBytes) {
  Out out{outBytes, 0};
  // A byte that ends a sequence without belonging to it is read again from
  // the ground state; at most once, since the ground state takes any byte.
  for (int pass = 0; pass < 2; ++pass) {
    switch (d->state) {
      case kGround:
        Ground(d, byte, &out);
        return out.len;
      case kEsc:
        if (byte == '[') {
          d->state = kCsi;
          Hold(d, byte);
          return out.len;
        }
        if (byte == 'O') {
          d->state = kSs3;
          Hold(d, byte);
          return out.len;
        }
        if (byte == kEscKey) {
          Put(&out, kEscKey);  // the first ESC was a key of its own
          Start(d, kEsc, byte);
          return out.len;
        }
        if ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z') {
          PutExtended(&out, kLetterScan[(byte | 0x20) - 'a']);
          d->state = kGround;
          d->heldLen = 0;
          return out.len;
        }
        Put(&out, kEscKey);
        d->state = kGround;
        d->heldLen = 0;
        continue;
      case kCsi:
        if (byte == '[' && d->heldLen == 2) {
          d->state = kCsiBracket;
          Hold(d, byte);
          return out.len;
        }
        if (byte >= '0' && byte <= '9') {
          if (!d->paramDone && d->param < 1000) {
            d->param = static_cast<uint16_t>(d->param * 10 + (byte - '0'));
          }
          Hold(d, byte);
          return out.len;
        }
        if (byte == ';') {
          d->paramDone = true;
          Hold(d, byte);
          return out.len;
        }
        if (byte >= 0x20 && byte <= 0x3F) {
          Hold(d, byte);  // private markers and intermediates: keep collecting
          return out.len;
        }
        if (byte >= 0x40 && byte <= 0x7E) {
          const uint8_t scan = (byte == '~') ? TildeKeyScan(d->param) : LetterKeyScan(byte);
          if (scan != 0) {
            PutExtended(&out, scan);
          }
          // An unknown sequence is dropped whole: its bytes are no keys.
          d->state = kGround;
          d->heldLen = 0;
          return out.len;
        }
        d->state = kGround;  // a control byte cuts the sequence off
        d->heldLen = 0;
        continue;
      case kCsiBracket:
        if (byte >= 'A' && byte <= 'E') {
          PutExtended(&out, static_cast<uint8_t>(kScanF1 + (byte - 'A')));
        }
        d->state = kGround;
        d->heldLen = 0;
        return out.len;
      case kSs3:
        if ((byte >= '0' && byte <= '9') || byte == ';') {
          Hold(d, byte);  // a modifier: the final letter decides
          return out.len;
        }
        if (byte >= 0x40 && byte <= 0x7E) {
          const uint8_t scan = LetterKeyScan(byte);
          if (scan != 0) {
            PutExtended(&out, scan);
          }
          d->state = kGround;
          d->heldLen = 0;
          return out.len;
        }
        d->state = kGround;
        d->heldLen = 0;
        continue;
      case kUtf8:
        if ((byte & 0xC0) == 0x80) {
          Hold(d, byte);
          d->codePoint = (d->codePoint << 6) | (byte & 0x3F);
          if (--d->utf8Left == 0) {
            const uint8_t ch = Cp437FromCodePoint(d->codePoint);
            if (ch != 0) {
              Put(&out, ch);
            }
            d->state = kGround;
            d->heldLen = 0;
          }
          return out.len;
        }
        EndUtf8Early(d, &out);
        continue;
      default:
        d->state = kGround;
        d->heldLen = 0;
        continue;
    }
  }
  return out.len;
}

size_t KeyDecodePause(KeyDecoder* d, uint8_t* outBytes) {
  Out out{outBytes, 0};
  switch (d->state) {
    case kGround:
      break;
    case kEsc:
      Put(&out, kEscKey);
      break;
    case kSs3:
      if (d->heldLen == 2) {
        PutExtended(&out, kScanAltO);  // ESC O alone was ALT-O
        break;
      }
      GiveHeldAsTyped(d, &out);
      break;
    case kUtf8:
      EndUtf8Early(d, &out);
      break;
    default:
      GiveHeldAsTyped(d, &out);
      break;
  }
  d->state = kGround;
  d->heldLen = 0;
  return out.len;
}
