// Arbitrary bytes from a telnet client through the Linux program's telnet
// decoder, split into reads at arbitrary points. Checked: the door gets
// exactly the bytes an independent whole-stream reading gives (so no byte of a
// command ever reaches it, IAC IAC is always 0FFh, CR NUL and CR LF are CR,
// however the reads fall); no read gives more than its room; every reply is a
// whole negotiation answering a request, never more replies than requests; and
// a client that then agrees to every reply gets no further reply (no loop).
// The decoder's state is its fixed record: nothing grows with the input.
//
// Input: runs, each a control byte (bits 0-5 the run's length) and that many
// bytes, each run one read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/hosted/telnet.h"

namespace {

constexpr uint8_t kIac = 255;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;
constexpr uint8_t kWill = 251;
constexpr uint8_t kWont = 252;
constexpr uint8_t kDo = 253;
constexpr uint8_t kDont = 254;

void Require(bool ok, const char* what) {
  if (!ok) {
    (void)std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

bool IsVerb(uint8_t b) {
  return b >= kWill && b <= kDont;
}

// The caller's bytes of a whole stream, read by looking ahead rather than by
// a state machine; also counts the negotiation requests it holds.
std::string ReferenceKeys(const std::string& s, size_t* negotiations) {
  std::string keys;
  size_t i = 0;
  const size_t n = s.size();
  auto at = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  while (i < n) {
    const uint8_t b = at(i);
    if (b != kIac) {
      keys += static_cast<char>(b);
      ++i;
      if (b == '\r' && i < n && (at(i) == 0 || at(i) == '\n')) {
        ++i;
      }
      continue;
    }
    // A command: i stands on its IAC.
    if (i + 1 >= n) {
      break;  // unfinished
    }
    const uint8_t c = at(i + 1);
    if (c == kIac) {
      keys += '\xff';
      i += 2;
    } else if (IsVerb(c)) {
      *negotiations += i + 2 < n ? 1 : 0;
      i += 3;
    } else if (c != kSb) {
      i += 2;
    } else {
      // Skipped to its IAC SE; an IAC with anything else (a doubled one
      // aside) ends it and starts the next command.
      size_t k = i + 2;
      i = n;
      while (k + 1 < n) {
        if (at(k) != kIac) {
          ++k;
        } else if (at(k + 1) == kIac) {
          k += 2;
        } else {
          i = at(k + 1) == kSe ? k + 2 : k;
          break;
        }
      }
    }
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TelnetCodec codec;
  TelnetReset(&codec);
  std::string stream;
  std::string keys;
  std::string replies;
  size_t pos = 0;
  while (pos < size) {
    size_t run = data[pos++] & 0x3F;
    if (run > size - pos) {
      run = size - pos;
    }
    uint8_t out[64];
    uint8_t answers[TelnetReplyRoom(64)];
    size_t answerCount = 0;
    const size_t given = TelnetDecode(&codec, data + pos, run, out, answers, &answerCount);
    Require(given <= run, "no more caller's bytes than bytes read");
    Require(answerCount <= TelnetReplyRoom(run), "replies within their room");
    stream.append(reinterpret_cast<const char*>(data + pos), run);
    keys.append(reinterpret_cast<const char*>(out), given);
    replies.append(reinterpret_cast<const char*>(answers), answerCount);
    pos += run;
  }

  size_t negotiations = 0;
  Require(keys == ReferenceKeys(stream, &negotiations),
          "the caller's bytes are the stream less its commands");
  Require(replies.size() % 3 == 0 && replies.size() / 3 <= negotiations,
          "one reply at most for each request");
  // The door's last word on each side of each option.
  std::map<std::pair<bool, uint8_t>, uint8_t> lastWord;
  for (size_t i = 0; i < replies.size(); i += 3) {
    const uint8_t verb = static_cast<uint8_t>(replies[i + 1]);
    Require(static_cast<uint8_t>(replies[i]) == kIac && IsVerb(verb), "a reply is a negotiation");
    lastWord[{verb == kWill || verb == kWont, static_cast<uint8_t>(replies[i + 2])}] = verb;
  }
  std::string agreement;
  for (const auto& [key, verb] : lastWord) {
    const uint8_t answer = verb == kWill   ? kDo
                           : verb == kWont ? kDont
                           : verb == kDo   ? kWill
                                           : kWont;
    agreement +=
        {static_cast<char>(kIac), static_cast<char>(answer), static_cast<char>(key.second)};
  }
  // A client agreeing to that gets nothing more: no loop. Only from between
  // commands, where the agreement is read as commands.
  if (codec.state == 0 && !agreement.empty()) {
    std::vector<uint8_t> out(agreement.size());
    std::vector<uint8_t> answers(TelnetReplyRoom(agreement.size()));
    size_t answerCount = 0;
    const size_t given = TelnetDecode(&codec, reinterpret_cast<const uint8_t*>(agreement.data()),
                                      agreement.size(), out.data(), answers.data(), &answerCount);
    Require(given == 0, "an agreement gives no caller's bytes");
    Require(answerCount == 0, "an agreement is not answered");
  }
  return 0;
}
