// The telnet codec of the Linux program's caller's line: what reaches the door,
// what is answered, and what is sent.
#include "platform/hosted/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::string;

// The command bytes are plain char, so they go straight into a braced Bytes list and compare equal
// to characters read back from a Bytes. Where char is signed, kIac is negative, so it must not be
// compared with the integer 0xff.
constexpr char kIac = '\xff';
constexpr char kDont = '\xfe';
constexpr char kDo = '\xfd';
constexpr char kWont = '\xfc';
constexpr char kWill = '\xfb';
constexpr char kSb = '\xfa';
constexpr char kSe = '\xf0';
constexpr char kEcho = 1;
constexpr char kSga = 3;
constexpr char kTtype = 24;
constexpr char kNaws = 31;

// The braces pick the initializer-list constructor, so the result is three bytes long even when
// the option is 0.
Bytes Cmd(char verb, char option) {
  return Bytes{kIac, verb, option};
}

// What the decoder gave over a whole Feed, joined across its reads, so the same input cut
// differently can be compared directly.
struct Decoded {
  Bytes keys;
  Bytes replies;
};

// Feeds the bytes in pieces of the given sizes (the rest in one piece).
Decoded Feed(TelnetCodec* codec, const Bytes& in, const std::vector<size_t>& pieces = {}) {
  Decoded d;
  size_t at = 0;
  size_t piece = 0;
  while (at < in.size()) {
    // A size larger than what is left is trimmed, and once the sizes run out the rest goes in one
    // read. A size of 0 makes an empty read; the loop still ends because each pass uses up a size.
    // For 36 bytes, {1} gives reads of 1 and 35.
    const size_t n =
        piece < pieces.size() ? std::min(pieces[piece++], in.size() - at) : in.size() - at;
    // The key buffer has exactly as many bytes as the read: the decoder may drop bytes but must
    // not give more than it took.
    std::vector<uint8_t> keys(n);
    std::vector<uint8_t> replies(TelnetReplyRoom(n));
    size_t replyCount = 0;
    const size_t given = TelnetDecode(codec, reinterpret_cast<const uint8_t*>(in.data()) + at, n,
                                      keys.data(), replies.data(), &replyCount);
    EXPECT_LE(given, n);
    EXPECT_LE(replyCount, TelnetReplyRoom(n));
    d.keys.append(reinterpret_cast<const char*>(keys.data()), given);
    d.replies.append(reinterpret_cast<const char*>(replies.data()), replyCount);
    at += n;
  }
  return d;
}

// A new codec for each input keeps options agreed in one case from silencing the answers expected
// in the next.
Decoded FreshFeed(const Bytes& in) {
  TelnetCodec codec;
  TelnetReset(&codec);
  return Feed(&codec, in);
}

struct DecodeCase {
  const char* what;
  Bytes in;
  Bytes keys;
  Bytes replies;
};

TEST(TelnetDecode, CallersBytesComeOutAndEveryRequestGetsItsOneAnswer) {
  // Inputs holding a NUL are braced lists, since a string literal converted to Bytes would stop
  // there. The literal "a\xff" "b" is in two parts because a hex escape would otherwise swallow
  // the b as another digit.
  const DecodeCase cases[] = {
      {"plain bytes", "abc\x1b[A", "abc\x1b[A", ""},
      {"IAC IAC is 0FFh", Bytes{'a', kIac, kIac, 'b'},
       "a\xff"
       "b",
       ""},
      {"CR NUL is CR", Bytes{'y', '\r', '\0', 'n'}, "y\rn", ""},
      {"CR LF is CR", "y\r\nn", "y\rn", ""},
      {"CR CR NUL", Bytes{'\r', '\r', '\0'}, "\r\r", ""},
      {"CR and a key", "\ra", "\ra", ""},
      {"LF and NUL alone stay", Bytes{'\n', '\0'}, Bytes{'\n', '\0'}, ""},
      {"two-byte commands vanish", Bytes{'a', kIac, '\xf1', kIac, '\xf6', kIac, '\xf9', 'b'}, "ab",
       ""},
      {"a stray SE vanishes", Bytes{kIac, kSe, 'x'}, "x", ""},
      {"DO ECHO is agreed once", Cmd(kDo, kEcho) + Cmd(kDo, kEcho), "", Cmd(kWill, kEcho)},
      {"DO SGA is agreed", Cmd(kDo, kSga), "", Cmd(kWill, kSga)},
      {"WILL SGA is welcome once", Cmd(kWill, kSga) + Cmd(kWill, kSga), "", Cmd(kDo, kSga)},
      {"the client's echo is refused", Cmd(kWill, kEcho), "", Cmd(kDont, kEcho)},
      {"other DO refused", Cmd(kDo, kNaws), "", Cmd(kWont, kNaws)},
      {"other WILL refused", Cmd(kWill, kTtype), "", Cmd(kDont, kTtype)},
      {"DONT and WONT of what is off need nothing",
       Cmd(kDont, kEcho) + Cmd(kDont, kNaws) + Cmd(kWont, kSga) + Cmd(kWont, kTtype), "", ""},
      {"DONT withdraws an agreed ECHO", Cmd(kDo, kEcho) + Cmd(kDont, kEcho) + Cmd(kDont, kEcho), "",
       Cmd(kWill, kEcho) + Cmd(kWont, kEcho)},
      {"WONT withdraws the client's SGA", Cmd(kWill, kSga) + Cmd(kWont, kSga), "",
       Cmd(kDo, kSga) + Cmd(kDont, kSga)},
      {"sub-negotiation skipped", Bytes{kIac, kSb, kTtype, 0, 'x', 't', kIac, kSe, 'k'}, "k", ""},
      {"0FFh and CR inside a sub-negotiation stay in it",
       Bytes{kIac, kSb, kNaws, 0, 80, kIac, kIac, '\r', 0, kIac, kSe, 'k'}, "k", ""},
      {"a sub-negotiation without SE ends at the next command",
       Bytes{kIac, kSb, kNaws, 0, 80, kIac, kWill, kEcho, 'k'}, "k", Cmd(kDont, kEcho)},
      {"a NUL after a command is a NUL", Bytes{'\r', kIac, '\xf1', '\0'}, Bytes{'\r', '\0'}, ""},
      // What the Debian telnet client sends on a telnet port, and then Enter.
      {"a client's opening",
       Cmd(kDo, kSga) + Cmd(kWill, kTtype) + Cmd(kWill, kNaws) + Cmd(kWill, '\x20') +
           Cmd(kWill, '\x21') + Cmd(kWill, '\x22') + Cmd(kWill, '\x27') + Cmd(kDo, '\x05') +
           Cmd(kWill, '\x23') + Bytes{'\r', '\0'},
       "\r",
       Cmd(kWill, kSga) + Cmd(kDont, kTtype) + Cmd(kDont, kNaws) + Cmd(kDont, '\x20') +
           Cmd(kDont, '\x21') + Cmd(kDont, '\x22') + Cmd(kDont, '\x27') + Cmd(kWont, '\x05') +
           Cmd(kDont, '\x23')},
  };
  for (const DecodeCase& c : cases) {
    const Decoded d = FreshFeed(c.in);
    EXPECT_EQ(d.keys, c.keys) << c.what;
    EXPECT_EQ(d.replies, c.replies) << c.what;
  }
}

TEST(TelnetDecode, AnyTwoPiecesGiveWhatOneReadGives) {
  // The script puts each kind of two-part sequence where a cut can fall inside it: IAC IAC, CR
  // NUL, CR LF, commands and a sub-negotiation. Cut at 4, for example, the second read starts with
  // the NUL that belongs to the CR before it and must still be dropped.
  const Bytes script = Bytes{'a', kIac, kIac, '\r', '\0', 'b', '\r', '\n'} + Cmd(kDo, kEcho) +
                       Bytes{kIac, kSb, kNaws, 0, 80, kIac, kIac, 0, 25, kIac, kSe} +
                       Cmd(kWill, kSga) + Bytes{kIac, '\xf1', 'c', '\r'} + Cmd(kDo, kNaws) +
                       Bytes{'\0', 'd', kIac, kIac};
  // The single read is checked against written-out values first; otherwise the splits below could
  // agree with it and all be wrong.
  const Decoded whole = FreshFeed(script);
  // The NUL after a command between CR and it is a key of its own.
  EXPECT_EQ(whole.keys, "a\xff\rb\rc\r" + Bytes(1, '\0') + "d\xff");
  EXPECT_EQ(whole.replies, Cmd(kWill, kEcho) + Cmd(kDo, kSga) + Cmd(kWont, kNaws));
  // Both ends are included: 0 starts with an empty read, and the full size of 36 is a single read.
  for (size_t first = 0; first <= script.size(); ++first) {
    TelnetCodec codec;
    TelnetReset(&codec);
    const Decoded split = Feed(&codec, script, {first});
    EXPECT_EQ(split.keys, whole.keys) << "split at " << first;
    EXPECT_EQ(split.replies, whole.replies) << "split at " << first;
  }
  TelnetCodec codec;
  TelnetReset(&codec);
  // One byte per read spreads every command over three calls, so the codec alone must carry the
  // verb and the position between them.
  const Decoded byByte = Feed(&codec, script, std::vector<size_t>(script.size(), 1));
  EXPECT_EQ(byByte.keys, whole.keys);
  EXPECT_EQ(byByte.replies, whole.replies);
}

TEST(TelnetOffer, OffersSgaAndEchoAndTakesTheAnswersWithoutReplying) {
  TelnetCodec codec;
  TelnetReset(&codec);
  uint8_t out[kTelnetOfferSize];
  const size_t n = TelnetOffer(&codec, out);
  EXPECT_EQ(Bytes(reinterpret_cast<const char*>(out), n), Cmd(kWill, kSga) + Cmd(kWill, kEcho));

  // The client agrees to both and asks for our SGA once more: all answers.
  EXPECT_EQ(Feed(&codec, Cmd(kDo, kSga) + Cmd(kDo, kEcho) + Cmd(kDo, kSga)).replies, "");
  // With both options already on there is nothing left to offer.
  EXPECT_EQ(TelnetOffer(&codec, out), 0u);

  // A client that refuses the echo is not answered, and may ask for it later.
  TelnetReset(&codec);
  TelnetOffer(&codec, out);
  // The DONT answers the offer, so it gets no reply, but it leaves the echo off; the DO after it
  // is therefore a new request and gets its WILL.
  EXPECT_EQ(Feed(&codec, Cmd(kDont, kEcho)).replies, "");
  EXPECT_EQ(Feed(&codec, Cmd(kDo, kEcho)).replies, Cmd(kWill, kEcho));
}

// A client that answers everything it receives, answers included, as a
// careless implementation does: the door falls silent after its first answers.
TEST(TelnetOffer, AClientThatAnswersAnswersGetsNoLoop) {
  TelnetCodec codec;
  TelnetReset(&codec);
  uint8_t offer[kTelnetOfferSize];
  // The call fills the buffer while the arguments are evaluated, before the string copies from it.
  Bytes toClient(reinterpret_cast<const char*>(offer), TelnetOffer(&codec, offer));
  // The client also opens with requests of its own, which cross the offer. The first round then
  // draws DO SGA, WONT NAWS and DONT ECHO, 9 bytes on top of the offer's 6; the client's answers
  // to those change nothing, so the second round is silent.
  Bytes fromClient = Cmd(kWill, kSga) + Cmd(kDo, kNaws) + Cmd(kWill, kEcho);
  size_t doorBytes = toClient.size();
  for (int round = 0; round < 20; ++round) {
    // Everything the door sends here is a three-byte command. Writing the bound as i + 2 keeps an
    // empty string from wrapping around, as size() - 2 would.
    for (size_t i = 0; i + 2 < toClient.size(); i += 3) {
      const char verb = toClient[i + 1];
      const char answer = verb == kWill ? kDo : verb == kWont ? kDont : verb == kDo ? kWill : kWont;
      fromClient += Cmd(answer, toClient[i + 2]);
    }
    toClient = Feed(&codec, fromClient).replies;
    fromClient.clear();
    doorBytes += toClient.size();
  }
  EXPECT_TRUE(toClient.empty());
  EXPECT_LE(doorBytes, 30u);
}

TEST(TelnetDecode, AFloodOfCommandsGivesNothingAndTheStateStaysSmall) {
  TelnetCodec codec;
  TelnetReset(&codec);
  Bytes flood{kIac, kSb, kTtype};
  // The count of IACs is even, so they pair up as 500 escaped data bytes and the sub-negotiation
  // stays open; an odd one would join with the CR after it.
  flood += Bytes(100000, 'x') + Bytes(1000, kIac) + Bytes(100000, '\r');
  // 200 reads of 1024 cover 204800 bytes, more than the flood's 201003, so no large remainder
  // arrives in one piece.
  const Decoded d = Feed(&codec, flood, std::vector<size_t>(200, 1024));
  EXPECT_EQ(d.keys, "");
  EXPECT_EQ(d.replies, "");
  // The same codec goes on: the sub-negotiation is still open after the flood, and IAC SE must
  // close it for the k to come through.
  EXPECT_EQ(Feed(&codec, Bytes{kIac, kSe, 'k'}).keys, "k");
  static_assert(sizeof(TelnetCodec) <= 8, "the decoder keeps no more than its state");
}

}  // namespace
