// Callers on UTF-8 terminals: the decoder of their keys, the stream told
// with /U, and the probe of /A with each answer a terminal may give.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "door_fixture.h"
#include "doorkit/caller_keys.h"
#include "doorkit/chat.h"
#include "doorkit/door_state.h"
#include "doorkit/input.h"
#include "doorkit/output.h"
#include "doorkit/terminal_probe.h"
#include "sim/sim.h"
#include "util/cp437.h"

namespace {

// Asks for the cursor position, prints the two bytes of a UTF-8 a with diaeresis, and asks again.
// A UTF-8 terminal draws one character and moves one column; a CP437 terminal draws two and moves
// two.
const std::string kProbe = "\x1b[6n\xC3\xA4\x1b[6n";
// What a door with ANSI sends first today: the status colours.
const std::string kTodaysStart = "\x1b[1;33m\x1b[40m";
// Milliseconds from midnight to noon, 43200000, the base for the arrival times below.
constexpr uint32_t kNoon = 12 * 3600 * 1000;

std::string Decode(const std::string& bytes) {
  // The state carries an unfinished character from one byte to the next; a new one per call keeps
  // the cases apart.
  CallerKeysState state{};
  std::string keys;
  for (char c : bytes) {
    uint8_t key = 0;
    if (DecodeUtf8Key(&state, static_cast<uint8_t>(c), &key)) {
      keys += static_cast<char>(key);
    }
  }
  return keys;
}

// The CP437 stream as a UTF-8 caller gets it: each byte 80h-FFh as its glyph.
std::string AsUtf8(const std::string& cp437) {
  std::string out;
  for (char c : cp437) {
    char glyph[3];
    const auto ch = static_cast<uint8_t>(c);
    // Below 80h the byte itself is appended. The glyph has no terminator, so its length must be
    // passed, and the array is filled before append starts copying.
    out.append(ch < 0x80 ? &c : glyph, ch < 0x80 ? 1 : Cp437ToUtf8(ch, glyph));
  }
  return out;
}

// Keys GetKey gives until none waits.
std::string KeysWaiting() {
  std::string keys;
  // GetKey waits when the line is idle, so it is called only after KeyWaiting has said that a key
  // is there.
  while (sim::RunUntilHalt([] {}) == -1 && KeyWaiting()) {
    keys += static_cast<char>(GetKey());
  }
  return keys;
}

// Bytes that form no valid character are dropped without a key, but the byte that breaks a
// sequence is judged afresh: in C3 C3 AB the second C3 starts the letter that gives 89h. A glyph
// whose CP437 code lies in the control range gives nothing, so it cannot act as a control key.
TEST(Utf8KeyDecoder, EveryFormGivesOneCp437KeyOrNothing) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string keys;
  };
  const Case cases[] = {
      {"ascii and controls", "a\x1b\r\x7f", "a\x1b\r\x7f"},
      {"two bytes", "Zo\xC3\xAB", "Zo\x89"},  // e with diaeresis
      {"three bytes", "\xE2\x96\x91\xE2\x95\x94", "\xB0\xC9"},
      {"nbsp is FF", "\xC2\xA0", "\xFF"},
      {"not in cp437", "\xC3\xB0x\xE2\x82\xAC", "x"},  // eth, euro sign
      {"control-range glyph stays text", "\xE2\x98\xBA", ""},
      {"four bytes, none in cp437",
       "\xF0\x9F\x98\x80"
       "a",
       "a"},
      {"overlong two",
       "\xC0\xAF\xC1\xBF"
       "a",
       "a"},
      {"overlong three",
       "\xE0\x80\xAF\xE0\x82\xA0"
       "a",
       "a"},
      {"overlong four",
       "\xF0\x80\x80\xAF"
       "a",
       "a"},
      {"surrogate",
       "\xED\xA0\x80\xED\xBF\xBF"
       "a",
       "a"},
      {"above 10FFFF",
       "\xF4\x90\x80\x80\xF5\x80\x80\x80\xFF\xFE"
       "a",
       "a"},
      {"stray continuations", std::string(100, '\x80') + "a", "a"},
      {"broken by ascii",
       "\xC3"
       "a\xE2\x96"
       "b",
       "ab"},
      {"broken by esc", "\xE2\x1b", "\x1b"},
      {"broken by a new start", "\xC3\xC3\xAB", "\x89"},
      {"truncated at the end", "a\xF0\x9F\x98", "a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
  }
}

TEST(Utf8KeyDecoder, EveryGlyphOf80hToFFhComesBackAsItsByte) {
  // An int counter is needed, since a byte would wrap from FFh to 0 and the loop would not end.
  for (int b = 0x80; b <= 0xFF; ++b) {
    char glyph[3];
    const size_t len = Cp437ToUtf8(static_cast<uint8_t>(b), glyph);
    EXPECT_EQ(Decode(std::string(glyph, len)), std::string(1, static_cast<char>(b))) << b;
  }
}

class Utf8Caller : public door::DoorTest {};

TEST_F(Utf8Caller, ToldWithUGetsGlyphsAsUtf8AndItsKeysAsCp437) {
  sim::SetFile("vrasko.cfg", door::ExampleConfig());
  sim::SetFile("DOOR.SYS", door::DoorSys());
  ASSERT_TRUE(door::Start({"MyDoor", "/u"}));
  // Drops what the start sent, so the next check sees only the bytes of SendRaw.
  sim::ClearTransmitted();
  // Bytes below 80h, the colour sequence and the bell among them, must pass unchanged while C9h,
  // CDh and FFh become glyphs.
  SendRaw(sim::ToStr("\xC9\xCD\x1b[0m\x07\xFF"));
  EXPECT_EQ(sim::Transmitted(), "\xE2\x95\x94\xE2\x95\x90\x1b[0m\x07\xC2\xA0");

  // "Zoë" with its last character split across two reads, then a flood of
  // continuation bytes that must give no key and hold nothing up.
  sim::PushRemote("Zo\xC3", kNoon + 1000);
  // The second half comes a second after the first, so the decoder has to keep C3h between two
  // reads.
  sim::PushRemote("\xAB", kNoon + 2000);
  sim::PushRemote(std::string(5000, '\x80') + "!", kNoon + 3000);
  std::string keys;
  // Four keys are expected from over 5000 bytes; the fourth call must run through all the stray
  // continuation bytes to reach the exclamation mark.
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(sim::RunUntilHalt([&keys] { keys += static_cast<char>(GetKey()); }), -1);
  }
  EXPECT_EQ(keys, "Zo\x89!");
}

TEST_F(Utf8Caller, TypingZoeInTheChatGivesTheSysopTheCp437Letter) {
  sim::SetFile("vrasko.cfg", door::ExampleConfig());
  sim::SetFile("DOOR.SYS", door::DoorSys());
  ASSERT_TRUE(door::Start({"MyDoor", "/U"}));
  // The start has already used some time, so arrivals are counted from the present clock and keep
  // their order: caller, sysop, then the caller's ESC.
  const uint32_t now = sim::NowMs();
  sim::PushRemote("Zo\xC3\xAB", now);
  sim::PushKeysAt(now + 10, std::string("\x89", 1));  // the sysop answers with the same letter
  sim::PushRemote("\x1b", now + 20);
  sim::ClearTransmitted();
  DoorState.InChat = true;
  ASSERT_EQ(sim::RunUntilHalt(ChatMode), -1);
  DoorState.InChat = false;
  bool onPage = false;
  for (int row = 1; row <= 24; ++row) {
    // The local screen holds CP437, so both letters are 89h there. The row is not fixed, so all 24
    // are searched.
    onPage = onPage || sim::RowText(row).find("Zo\x89\x89") != std::string::npos;
  }
  EXPECT_TRUE(onPage);
  // The caller gets both letters in UTF-8, with a colour change between them where the typing
  // passes to the sysop.
  EXPECT_NE(sim::Transmitted().find("Zo\xC3\xAB\x1b[1;34m\xC3\xAB"), std::string::npos)
      << ::testing::PrintToString(sim::Transmitted());
}

// Whole runs: with /U the stream is today's with each 80h-FFh as UTF-8; with
// /A it is the probe, its clean-up, and then today's (in UTF-8 when the
// terminal moved one column).
class WholeRun : public door::DoorTest {
 protected:
  std::string Run(const std::vector<std::string>& options, const std::string& answer) {
    // A test calls Run several times; without this reset, bytes sent and files from one run would
    // leak into the next.
    sim::Reset();
    sim::SetFile("vrasko.cfg", door::ExampleConfig());
    sim::SetFile("DOOR.SYS", door::DoorSys());
    if (!answer.empty()) {
      sim::PushRemote(answer, kNoon + 20);
    }
    // Enter arrives a minute in, long after any probe, so the run can get past its prompt and end.
    sim::PushRemote("\r", kNoon + 60 * 1000);
    std::vector<std::string> words = {"MyDoor", "ADOPT"};
    words.insert(words.end(), options.begin(), options.end());
    EXPECT_EQ(sim::RunProgram(words), 0);
    // Up to the prompt: the spinner's turns depend on how long the start took.
    const std::string& sent = sim::Transmitted();
    // If the prompt is missing, find gives npos and the whole stream is returned, which then shows
    // up in the comparison.
    return sent.substr(0, sent.find("To continue"));
  }
};

// Streams are long: on a difference, where it starts and a little of each.
std::string FirstDifference(const std::string& actual, const std::string& expected) {
  // Stops at the first unequal byte or at the end of the shorter string. For "ab" against "abc"
  // that is byte 2, where substr still accepts the position and gives an empty string.
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
    ++at;
  }
  if (at == actual.size() && at == expected.size()) {
    return "";
  }
  return "at byte " + std::to_string(at) + ": " + ::testing::PrintToString(actual.substr(at, 40)) +
         " instead of " + ::testing::PrintToString(expected.substr(at, 40));
}

TEST_F(WholeRun, EachWayOfTellingGivesTodaysStreamAfterTheProbe) {
  const std::string today = Run({}, "");
  ASSERT_EQ(today.substr(0, kTodaysStart.size()), kTodaysStart);
  // Without bytes from 80h up in the plain stream, the UTF-8 comparisons would prove nothing.
  ASSERT_NE(today.find("\xDC\xDC"), std::string::npos);  // the frame is there
  EXPECT_EQ(FirstDifference(Run({"/U"}, ""), AsUtf8(today)), "");
  EXPECT_EQ(FirstDifference(Run({"/a", "/U"}, ""), AsUtf8(today)), "");  // told: nothing asked
  // Column 1 to column 2 is one step, so the caller is UTF-8. The clean-up returns to the first
  // reported position, blanks one column and returns again.
  const std::string utf8 = Run({"/A"}, "\x1b[4;1R\x1b[4;2R");
  EXPECT_EQ(FirstDifference(utf8, kProbe + "\x1b[4;1H \x1b[4;1H" + AsUtf8(today)), "");
  const std::string cp437 = Run({"/A"}, "\x1b[4;1R\x1b[4;3R");
  EXPECT_EQ(FirstDifference(cp437, kProbe + "\x1b[4;1H  \x1b[4;1H" + today), "");
  // With no answer the position is unknown, so the clean-up backs over two columns, blanks them
  // and backs up again.
  EXPECT_EQ(FirstDifference(Run({"/A"}, ""), kProbe + "\b\b  \b\b" + today), "");
}

// ---- the probe's outcomes, one start each

struct ProbeCase {
  const char* name;
  std::vector<std::pair<uint32_t, std::string>> line;  // ms after noon, bytes
  bool utf8;
  std::string cleanUp;
  uint32_t tookMs;                  // from the start to the door ready
  std::optional<std::string> keys;  // none: whatever the line still holds
};

// Only a move of exactly one column means UTF-8; anything else, silence included, falls back to
// CP437. Keys that arrive among the answers are kept in order and read by the verdict: C3 AB
// becomes 89h for a UTF-8 caller, while 82h stays 82h for a CP437 one.
TEST_F(Utf8Caller, ProbeTakesEachAnswerAsATerminalMeansIt) {
  // A number of 50 digits fits no built-in integer; the expected clean-up shows it held at 9999.
  const std::string big(50, '9');
  const ProbeCase cases[] = {
      {"one column", {{30, "\x1b[4;1R\x1b[4;2R"}}, true, "\x1b[4;1H \x1b[4;1H", 30, ""},
      {"two columns", {{30, "\x1b[7;10R\x1b[7;12R"}}, false, "\x1b[7;10H  \x1b[7;10H", 30, ""},
      {"three columns", {{30, "\x1b[7;10R\x1b[7;13R"}}, false, "\x1b[7;10H  \x1b[7;10H", 30, ""},
      {"no answer", {}, false, "\b\b  \b\b", kProbeLimitMs, ""},
      {"one answer only", {{30, "\x1b[2;5R"}}, false, "\x1b[2;5H  \x1b[2;5H", kProbeLimitMs, ""},
      {"split across reads",
       {{10, "\x1b"}, {20, "[4;"}, {40, "1R\x1b[4"}, {60, ";2R"}},
       true,
       "\x1b[4;1H \x1b[4;1H",
       60,
       ""},
      {"keys typed meanwhile, in order",
       {{10, "a\x1b[4;1R\xC3"},
        {20,
         "\xAB\x1b"
         "b"},
        {30, "\x1b[4;2Rc"}},
       true,
       "\x1b[4;1H \x1b[4;1H",
       30,
       "a\x89\x1b"
       "bc"},
      {"keys typed before a cp437 answer",
       {{10, "x\x82"}, {30, "\x1b[1;1R\x1b[1;3R"}},
       false,
       "\x1b[1;1H  \x1b[1;1H",
       30,
       "x\x82"},
      {"garbage",
       {{30, "\x1b[?1;2c\x1b[5;1;1R\x1b[1;2;3R\x1b[R\x1b[;5R\x1b[5;R\x1b[5;1x"}},
       false,
       "\b\b  \b\b",
       kProbeLimitMs,
       ""},
      {"a position no screen has",
       {{30, "\x1b[" + big + ";" + big + "R\x1b[99999;100000R"}},
       false,
       "\x1b[9999;9999H  \x1b[9999;9999H",
       30,
       ""},
      {"an answer that never ends",
       {{30, "\x1b[" + std::string(200000, ';')}},
       false,
       "\b\b  \b\b",
       kProbeLimitMs,
       std::nullopt},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Reset();
    sim::SetFile("vrasko.cfg", door::ExampleConfig());
    sim::SetFile("DOOR.SYS", door::DoorSys());
    for (const auto& [atMs, bytes] : c.line) {
      sim::PushRemote(bytes, kNoon + atMs);
    }
    ASSERT_TRUE(door::Start({"MyDoor", "/A"}));
    EXPECT_EQ(DoorState.CallerUtf8, c.utf8);
    const std::string& sent = sim::Transmitted();
    // Comparing the whole stream also proves that nothing else is sent between the probe and the
    // first colours.
    EXPECT_EQ(sent, kProbe + c.cleanUp + kTodaysStart);
    // The lower bound shows that the door waits for the second answer or the limit, and the 20 ms
    // above it that it goes on promptly.
    EXPECT_GE(sim::NowMs() - kNoon, c.tookMs);
    EXPECT_LE(sim::NowMs() - kNoon, c.tookMs + 20);
    if (c.keys) {
      EXPECT_EQ(KeysWaiting(), *c.keys);
    }
  }
}

// Two questions were sent, so two late reports are swallowed wherever they turn up. The third, at
// 1100 ms, reaches the door as plain keys.
TEST_F(Utf8Caller, AnswersAfterTheLimitAreNoKeysButKeysAroundThemAre) {
  sim::SetFile("vrasko.cfg", door::ExampleConfig());
  sim::SetFile("DOOR.SYS", door::DoorSys());
  sim::PushRemote("a\x1b[4;1R", kNoon + 700);
  sim::PushRemote("\x1b[4;2Rb", kNoon + 800);
  sim::PushRemote("\x1b", kNoon + 900);        // the caller's ESC, alone
  sim::PushRemote("\x1b[Ac", kNoon + 1000);    // an arrow key
  sim::PushRemote("\x1b[4;3R", kNoon + 1100);  // nothing is owed any more
  ASSERT_TRUE(door::Start({"MyDoor", "/A"}));
  // The late answers do show a one-column move, but the choice made at the limit stands.
  EXPECT_FALSE(DoorState.CallerUtf8);
  std::string keys;
  // Exactly 13 keys are due: a, b, ESC, three for the arrow, c, and six for the last report. One
  // more call would wait on an empty line.
  for (int i = 0; i < 13; ++i) {
    ASSERT_EQ(sim::RunUntilHalt([&keys] { keys += static_cast<char>(GetKey()); }), -1);
  }
  EXPECT_EQ(keys, "ab\x1b\x1b[Ac\x1b[4;3R");
}

// Both numbers need at least one digit, and no third number or other mark may stand between the
// bracket and the R. Size does not matter here: 99999 is still a report.
TEST(CursorReport, IsRowSemicolonColumnAndNothingElse) {
  const std::pair<std::string, bool> cases[] = {
      {"\x1b[1;1R", true},  {"\x1b[24;80R", true}, {"\x1b[99999;1R", true}, {"\x1b[;1R", false},
      {"\x1b[1;R", false},  {"\x1b[1R", false},    {"\x1b[1;2;3R", false},  {"\x1b[?1;2R", false},
      {"\x1b[1;2H", false}, {"[1;2R", false},      {"\x1b[1 2R", false},
  };
  for (const auto& [bytes, report] : cases) {
    EXPECT_EQ(IsCursorReport(reinterpret_cast<const uint8_t*>(bytes.data()),
                             static_cast<int>(bytes.size())),
              report)
        << bytes.substr(1);
  }
}

TEST_F(Utf8Caller, NoProbeForAPlainTextCallerOrLocally) {
  sim::SetFile("vrasko.cfg", door::ExampleConfig());
  // This caller has no ANSI, so the probe's sequences would appear as text; nothing at all may be
  // sent.
  sim::SetFile("DOOR.SYS", door::DoorSys("NG"));
  ASSERT_TRUE(door::Start({"MyDoor", "/A"}));
  EXPECT_EQ(sim::Transmitted(), "");
  EXPECT_FALSE(DoorState.CallerUtf8);

  sim::Reset();
  sim::SetFile("vrasko.cfg", door::ExampleConfig());
  sim::PushKeys("\r");
  ASSERT_TRUE(door::Start({"MyDoor", "/L", "/A"}));
  // No call to the serial driver at all is stricter than no output: a local session does not even
  // listen for an answer.
  EXPECT_EQ(door::FossilCalls(), 0);
}

}  // namespace
