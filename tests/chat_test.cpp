// The sysop chat: colours by side, echo, backspace, line ends, word wrap and
// the ways it ends.
#include "doorkit/chat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "door_fixture.h"
#include "doorkit/door_state.h"
#include "sim/sim.h"

namespace {

const std::string kEsc = "\x1b";
const std::string kAltC("\0\x2e", 2);
const char kFarewell[] = "Chat with ya later..";

class Chat : public door::DoorTest {
 protected:
  // The chat as GetKey runs it on ALT-C; the exit code, or -1.
  static int RunChat() {
    DoorState.InChat = true;
    const int code = sim::RunUntilHalt(ChatMode);
    DoorState.InChat = false;
    return code;
  }

  // The row below the chat's greeting: where typing starts.
  static int FirstChatRow() {
    for (int row = 1; row <= 24; ++row) {
      if (sim::RowText(row).find("You are now in CHAT") != std::string::npos) {
        return row + 1;
      }
    }
    ADD_FAILURE() << "no greeting on the page";
    return 1;
  }

  static std::string Row(int row) {
    std::string text = sim::RowText(row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

TEST_F(Chat, EachSideTypesInItsOwnColourAndTheEntryColourComesBack) {
  ASSERT_TRUE(door::StartRemote());
  ASSERT_EQ(DoorState.CurFore, 14);
  sim::ClearTransmitted();
  const uint32_t now = sim::NowMs();
  sim::PushRemote("a", now);
  sim::PushKeysAt(now + 10, "bc");
  sim::PushRemote(kEsc, now + 20);
  ASSERT_EQ(RunChat(), -1);
  EXPECT_EQ(sim::Transmitted(),
            kEsc + "[40m" + "\r\n" +                                                  //
                kEsc + "[0;34m[" + kEsc + "[1;34mYou are now in CHAT, ALT-C quits" +  //
                kEsc + "[0;34m]\r\n" +                                                //
                kEsc + "[1;34m" +                                                     //
                kEsc + "[1;31ma" + kEsc + "[1;34mbc" +                                //
                "\r\n" + kEsc + "[1;35mChat with ya later..\r\n" +                    //
                kEsc + "[1;33m");
  EXPECT_EQ(DoorState.CurFore, 14);
  EXPECT_FALSE(DoorState.ChatEndRequest);
}

TEST_F(Chat, PlainCallerGetsTheChatWithoutColours) {
  ASSERT_TRUE(door::StartRemote("NG"));
  sim::ClearTransmitted();
  const uint32_t now = sim::NowMs();
  sim::PushRemote("a", now);
  sim::PushKeysAt(now + 10, "b");
  sim::PushRemote(kEsc, now + 20);
  ASSERT_EQ(RunChat(), -1);
  EXPECT_EQ(sim::Transmitted().find('\x1b'), std::string::npos) << sim::Transmitted();
  EXPECT_NE(sim::Transmitted().find("ab"), std::string::npos);
}

TEST_F(Chat, EscFromEitherSideOrAltCEndsIt) {
  struct End {
    const char* name;
    std::string local;
    std::string caller;
  };
  const End ends[] = {
      {"ESC from the caller", "", "hi" + kEsc},
      {"ESC from the sysop", "hi" + kEsc, ""},
      {"ALT-C from the sysop", "hi" + kAltC, ""},
  };
  for (const End& end : ends) {
    SCOPED_TRACE(end.name);
    sim::Reset();
    ASSERT_TRUE(door::StartRemote());
    sim::PushKeys(end.local);
    sim::PushRemote(end.caller);
    ASSERT_EQ(RunChat(), -1);
    const int row = FirstChatRow();
    EXPECT_EQ(Row(row), "hi");
    EXPECT_EQ(Row(row + 1), kFarewell);
    EXPECT_NE(sim::Transmitted().find(kFarewell), std::string::npos);
    EXPECT_FALSE(DoorState.ChatEndRequest);
  }
}

TEST_F(Chat, ShortWordPastColumnSeventyEightMovesToTheNextLine) {
  ASSERT_TRUE(door::StartLocal());
  // A blank in column 73, then a five-letter word ending in column 78.
  sim::PushKeys(std::string(72, 'x') + " hello!" + kEsc);
  ASSERT_EQ(RunChat(), -1);
  const int row = FirstChatRow();
  EXPECT_EQ(Row(row), std::string(72, 'x'));
  EXPECT_EQ(Row(row + 1), "hello!") << "typing goes on in column 6";
  EXPECT_EQ(Row(row + 2), kFarewell);
}

TEST_F(Chat, RunOfMoreThanTwentyCharactersIsNeverMoved) {
  ASSERT_TRUE(door::StartLocal());
  sim::PushKeys(std::string(85, 'x') + kEsc);
  ASSERT_EQ(RunChat(), -1);
  const int row = FirstChatRow();
  EXPECT_EQ(Row(row), std::string(80, 'x'));
  EXPECT_EQ(Row(row + 1), std::string(5, 'x'));
  EXPECT_EQ(Row(row + 2), kFarewell);
}

TEST_F(Chat, BackspaceErasesOnBothSidesEvenWithAnEmptyWord) {
  ASSERT_TRUE(door::StartRemote());
  sim::ClearTransmitted();
  // The blank empties the word; both backspaces still erase.
  sim::PushKeys("ab \b\b" + kEsc);
  ASSERT_EQ(RunChat(), -1);
  EXPECT_NE(sim::Transmitted().find("ab \b \b\b \b"), std::string::npos);
  // The word stayed empty: the farewell follows on the same line.
  EXPECT_EQ(Row(FirstChatRow()), std::string("a") + kFarewell);
}

TEST_F(Chat, EndingAfterABlankWritesTheFarewellOnTheCurrentLine) {
  ASSERT_TRUE(door::StartLocal());
  sim::PushKeys("hi " + kEsc);
  ASSERT_EQ(RunChat(), -1);
  EXPECT_EQ(Row(FirstChatRow()), std::string("hi ") + kFarewell);
}

TEST_F(Chat, EnterSendsCarriageReturnThenLineFeed) {
  ASSERT_TRUE(door::StartRemote());
  sim::ClearTransmitted();
  sim::PushKeys("hi\r" + kEsc);
  ASSERT_EQ(RunChat(), -1);
  EXPECT_NE(sim::Transmitted().find("hi\r\n" + kEsc + "[1;35m"), std::string::npos);
  const int row = FirstChatRow();
  EXPECT_EQ(Row(row), "hi");
  EXPECT_EQ(Row(row + 1), kFarewell);
}

TEST_F(Chat, ArrowKeyArrivesAsTwoKeysBothEchoed) {
  ASSERT_TRUE(door::StartRemote());
  sim::ClearTransmitted();
  sim::PushKeys(std::string("\0\x48", 2) + kEsc);
  ASSERT_EQ(RunChat(), -1);
  // Both bytes are echoed and make a word, so a line end precedes the farewell.
  EXPECT_NE(sim::Transmitted().find(std::string("\0H\r\n", 4) + kEsc + "[1;35m"),
            std::string::npos);
}

// Whatever bytes either side sends, the chat neither crashes nor leaves the
// cursor outside the window.
TEST_F(Chat, AnyKeysKeepTheCursorInTheWindow) {
  ASSERT_TRUE(door::StartRemote());
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 16);
  };
  std::string local;
  std::string caller;
  for (int i = 0; i < 3000; ++i) {
    uint8_t key = next();
    if (key == 27 || key == 0) {
      key = 32;  // ESC would end the chat, a local zero start a sysop key
    }
    (i % 3 == 0 ? local : caller) += static_cast<char>(key);
    if (i % 7 == 0) {
      caller += std::string(25, 'w') + " ab";  // long and short words at the edge
    }
  }
  sim::PushKeys(local);
  sim::PushRemote(caller);
  sim::PushKeysAt(sim::NowMs() + 100000, kEsc);
  ASSERT_EQ(RunChat(), -1);
  EXPECT_GE(sim::CursorCol(), 1);
  EXPECT_LE(sim::CursorCol(), 80);
  EXPECT_GE(sim::CursorRow(), 1);
  EXPECT_LE(sim::CursorRow(), 24);
}

}  // namespace
