// Callers on UTF-8 terminals, end to end: the built door told with /U, and
// asked with /A by a terminal that answers its cursor reports as a UTF-8 or
// a CP437 terminal does, or not at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/caller_run.h"
#include "e2e/door_run.h"
#include "e2e/page_fixture.h"
#include "oracle/vterm_screen.h"
#include "util/cp437.h"

namespace {

// Three line ends from the top left leave the cursor on row 4, column 1, which is where the 4;1 in
// the expected reports and clean-ups comes from. It goes only to the model screen, never through
// the door.
const std::string kBanner = "Welcome to the board\r\nNode 1\r\nStarting the door...\r\n";
// A cursor report request, the two UTF-8 bytes of one accented letter, and a second request. A
// UTF-8 terminal draws one cell and reports column 2; a CP437 terminal draws two and reports
// column 3.
const std::string kProbe = "\x1b[6n\xC3\xA4\x1b[6n";
const std::string kPrompt = "To continue";

// Bytes below 80h, escape sequences among them, pass through unchanged; the others become the
// UTF-8 glyph for their CP437 code.
std::string AsUtf8(const std::string& cp437) {
  std::string out;
  for (char c : cp437) {
    char glyph[3];
    const auto ch = static_cast<uint8_t>(c);
    // The glyph buffer has no terminating zero, so the returned length decides how much of it is
    // appended.
    out.append(ch < 0x80 ? &c : glyph, ch < 0x80 ? 1 : Cp437ToUtf8(ch, glyph));
  }
  return out;
}

// Without the prompt, find() gives npos and the whole string comes back.
std::string UpToPrompt(const std::string& bytes) {
  return bytes.substr(0, bytes.find(kPrompt));
}

struct ScreenCase {
  const char* name;
  std::vector<std::string> words;
  const char* page;
};

// The probe test takes its expected page from entry 0, so ADOPT has to stay first.
const ScreenCase kScreens[] = {
    {"adopt", {"MyDoor", "ADOPT"}, "adopt.page"},
    {"thanks", {"MyDoor", "THANKS", "users.txt"}, "thanks_three_users.page"},
    {"error", {"MyDoor", "NOPE"}, "command_line_error.page"},
};

class Node {
 public:
  Node() {
    WriteConfig(dir_, {{6, "0"}});
    dir_.Write("node1/door.sys", droptext::DoorSys());
    dir_.Write("users.txt", ReadFile(std::string(VRASKO_EXAMPLES) + "/users.txt"));
  }
  // The drop file directory goes last: {"MyDoor", "ADOPT"} with {"/U"} becomes MyDoor ADOPT /U
  // /D<scratch>/node1.
  std::vector<std::string> Words(std::vector<std::string> words,
                                 const std::vector<std::string>& options) const {
    words.insert(words.end(), options.begin(), options.end());
    words.push_back("/D" + dir_.Path() + "/node1");
    return words;
  }
  const ScratchDir& Dir() const { return dir_; }

 private:
  ScratchDir dir_;
};

// An empty string means the screen matches. A page that can't be loaded returns text, so a missing
// fixture fails the comparison.
std::string ExpectedPage(const ScreenCase& c, const CallerScreen& screen) {
  PageFixture page;
  if (!LoadPageFixture(std::string(VRASKO_FIXTURES) + "/pages/" + c.page, &page)) {
    return "no page";
  }
  return CallerPageDifference(page, screen);
}

TEST(Utf8Caller, SeesEveryScreenAsItsPageGlyphForGlyph) {
  for (const ScreenCase& c : kScreens) {
    SCOPED_TRACE(c.name);
    Node node;
    CallerRun run(node.Dir(), node.Words(c.words, {"/U"}), CallerLineKind::kSocket);
    ASSERT_TRUE(run.WaitForCaller(kPrompt)) << run.StderrBytes();
    CallerScreen screen(80, 25, CallerTerminal::kXtermUtf8);
    screen.Feed(kBanner);
    screen.Feed(run.CallerBytes());
    EXPECT_EQ(ExpectedPage(c, screen), "");
    run.Send("\r");
    EXPECT_EQ(run.WaitExit(), 0) << run.StderrBytes();
  }
}

// ---- /A: the terminal asked

struct ProbeCase {
  const char* name;
  CallerTerminal terminal;
  bool answering;
  bool utf8;
  std::string answers;  // what the terminal says to the probe
  std::string cleanUp;  // after the probe, before today's bytes
};

TEST(ProbedCaller, GetsTodaysBytesAfterTheProbeInTheCharacterSetItDraws) {
  const ProbeCase cases[] = {
      {"utf-8 terminal", CallerTerminal::kXtermUtf8, true, true, "\x1b[4;1R\x1b[4;2R",
       "\x1b[4;1H \x1b[4;1H"},
      {"cp437 terminal", CallerTerminal::kXterm, true, false, "\x1b[4;1R\x1b[4;3R",
       "\x1b[4;1H  \x1b[4;1H"},
      {"silent terminal", CallerTerminal::kXterm, false, false, "\x1b[4;1R\x1b[4;3R", "\b\b  \b\b"},
  };
  // A run with neither /U nor /A gives the plain bytes that each probed run is measured against.
  Node baseline;
  CallerRun today(baseline.Dir(), baseline.Words({"MyDoor", "ADOPT"}, {}), CallerLineKind::kSocket);
  ASSERT_TRUE(today.WaitForCaller(kPrompt)) << today.StderrBytes();
  const std::string todays = UpToPrompt(today.CallerBytes());
  today.Send("\r");
  ASSERT_EQ(today.WaitExit(), 0);

  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Node node;
    CallerRun run(node.Dir(), node.Words({"MyDoor", "ADOPT"}, {"/A"}), CallerLineKind::kSocket);
    CallerScreen screen(80, 25, c.terminal);
    screen.Feed(kBanner);
    ASSERT_TRUE(run.WaitForCaller(kProbe)) << run.StderrBytes();
    // Nothing may precede the probe, or the bytes cut off by its length below would be the wrong
    // ones.
    ASSERT_EQ(run.CallerBytes().substr(0, kProbe.size()), kProbe);
    screen.Feed(kProbe);
    EXPECT_EQ(screen.TakeAnswers(), c.answers);
    // The silent case has its answers worked out on the model but never sent, so the door must go
    // on without them.
    if (c.answering) {
      run.Send(c.answers);
    }
    ASSERT_TRUE(run.WaitForCaller(kPrompt)) << run.StderrBytes();
    const std::string& bytes = run.CallerBytes();
    screen.Feed(bytes.substr(kProbe.size()));
    EXPECT_EQ(ExpectedPage(kScreens[0], screen), "");
    const std::string rest = UpToPrompt(bytes.substr(kProbe.size()));
    // Answering terminals get an absolute move, one blank per cell drawn, and the move again. With
    // no report to go by, the silent one gets two backspaces, two blanks and two backspaces.
    EXPECT_EQ(rest, c.cleanUp + (c.utf8 ? AsUtf8(todays) : todays));
    run.Send("\r");
    EXPECT_EQ(run.WaitExit(), 0) << run.StderrBytes();
  }
}

}  // namespace
