/*
 * Fixes the exact results of the string helpers: number parsing and printing, splitting, trimming,
 * centring, searching and cutting of strings that hold at most 255 bytes. Inputs are built and
 * results read back through the simulation's own conversions, and tables of cases run through one
 * loop per test. Most attention goes to the edges, where a length or value wraps, is cut, or falls
 * outside the string. Positions count from 1, and 0 means not found.
 */
#include "util/text_utils.h"

#include <gtest/gtest.h>

#include <string>

#include "sim/sim.h"

namespace {

// Built by the simulated PC, so the operations under test do not check themselves.
Str255 S(const std::string& text) {
  return sim::ToStr(text);
}
std::string Text(const Str255& s) {
  return sim::ToString(s);
}

class TextUtils : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }
};

struct NumberCase {
  std::string text;
  bool ok;
  int32_t value;
};

// Accepted are leading blanks, one optional sign, an optional $ for hexadecimal, then digits up to
// the very end. A decimal must fit the signed range, so 2147483648 fails but passes with a minus.
// Hexadecimal may fill all 32 bits and is negated afterwards: $FFFFFFFF is -1, so -$FFFFFFFF is 1.
TEST_F(TextUtils, StrToNumberReadsWholeNumbersOnly) {
  const NumberCase cases[] = {
      {" 12", true, 12},
      {"   -5", true, -5},
      {"+7", true, 7},
      {"-0", true, 0},
      {"0", true, 0},
      {"$1f", true, 31},
      {"$1F", true, 31},
      {"-$10", true, -16},
      {"+$a", true, 10},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"$FFFFFFFF", true, -1},
      {"$80000000", true, INT32_MIN},
      {"-$FFFFFFFF", true, 1},
      {"$000000000001", true, 1},  // leading zeros need no bits
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"4294967296", false, 0},  // wraps to 0 in 32 bits: must still fail
      {"$100000000", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"-$", false, 0},
      {"$-1", false, 0},
      {"--5", false, 0},
      {"- 5", false, 0},
      {"12 ", false, 0},
      {"1 2", false, 0},
      {"12a", false, 0},
      {"$1g", false, 0},
      {"\t5", false, 0},  // only character 32 is a blank
      {"5\t", false, 0},
      {"0x10", false, 0},
      {std::string(255, '9'), false, 0},
      {std::string(253, '0') + "12", true, 12},
  };
  for (const NumberCase& c : cases) {
    // The preset 12345 shows that a failed parse writes 0 instead of leaving the caller's value
    // alone.
    int32_t value = 12345;
    EXPECT_EQ(StrToNumber(S(c.text), &value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    // StrToLong has no success flag, so here a failure looks the same as a real 0.
    EXPECT_EQ(StrToLong(S(c.text)), c.value) << '"' << c.text << '"';
  }
}

// The text is first read as a 32-bit number and then cut: 65537 is 10001h, which leaves 1, and
// 32768 is 8000h, which reads as -32768. Text that does not parse gives 0, as 65536 does too.
TEST_F(TextUtils, StrToIntTakesTheLow16BitsAsSigned) {
  const struct {
    std::string text;
    int16_t value;
  } cases[] = {
      {" 12", 12},
      {"12 ", 0},
      {"", 0},
      {"-5", -5},
      {"$1f", 31},
      {"+", 0},
      {"-0", 0},
      {"$", 0},
      {"-$10", -16},
      {"32767", 32767},
      {"32768", -32768},
      {"-32768", -32768},
      {"65535", -1},
      {"65536", 0},
      {"65537", 1},
      {"2147483647", -1},
      {"2147483648", 0},
      {"-2147483648", 0},
      {"$FFFFFFFF", -1},
      {"$100000000", 0},
      {"$12345678", 0x5678},
      {"1 2", 0},
      {"12a", 0},
      {"\t5", 0},
      {std::string(255, '1'), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrToInt(S(c.text)), c.value) << '"' << c.text << '"';
  }
}

// SplitAt returns the part before the first separator and shortens its argument to what follows,
// so each call here depends on the one before it.
TEST_F(TextUtils, SplitAtWalksASeparatedList) {
  Str255 s = S("John  Smith");
  EXPECT_EQ(Text(SplitAt(' ', s)), "John");
  EXPECT_EQ(Text(s), " Smith");
  EXPECT_EQ(Text(SplitAt(' ', s)), "");  // separator first: empty part, separator gone
  EXPECT_EQ(Text(s), "Smith");
  EXPECT_EQ(Text(SplitAt(' ', s)), "Smith");  // separator absent: all of it
  EXPECT_EQ(Text(s), "");
  EXPECT_EQ(Text(SplitAt(' ', s)), "");
  EXPECT_EQ(Text(s), "");

  // A separator at the end leaves the same empty rest as no separator at all; a caller cannot tell
  // the two apart.
  Str255 tail = S("a;");
  EXPECT_EQ(Text(SplitAt(';', tail)), "a");
  EXPECT_EQ(Text(tail), "");
}

TEST_F(TextUtils, TrimRemovesOnlyBlanks) {
  const struct {
    std::string text, left, right, both;
  } cases[] = {
      {"", "", "", ""},
      {"   ", "", "", ""},
      {"  ab c  ", "ab c  ", "  ab c", "ab c"},
      {"\t a \t", "\t a \t", "\t a \t", "\t a \t"},
      {" \ta", "\ta", " \ta", "\ta"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Text(TrimLeft(S(c.text))), c.left) << '"' << c.text << '"';
    EXPECT_EQ(Text(TrimRight(S(c.text))), c.right) << '"' << c.text << '"';
    EXPECT_EQ(Text(TrimBoth(S(c.text))), c.both) << '"' << c.text << '"';
  }
  // The longest possible string, all blanks, must shrink to nothing without a byte-sized counter
  // running past its end.
  EXPECT_EQ(Text(TrimBoth(S(std::string(255, ' ')))), "");
}

// The result is the length minus 3 for each bar, kept in one byte, whether or not digits follow
// the bar. A lone bar gives 1 - 3 = -2, which wraps to 254; 255 bars give -510, which wraps to 2.
TEST_F(TextUtils, VisibleLengthSubtractsThreePerBarAndWraps) {
  const struct {
    std::string text;
    int length;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"|12ab", 2},
      {"a|b", 0},
      {"|", 254},
      {"||", 252},
      {"|07Hi|15!", 3},
      {std::string(255, 'x'), 255},
      {std::string(255, '|'), static_cast<uint8_t>(255 - 3 * 255)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VisibleLength(S(c.text)), c.length) << '"' << c.text << '"';
  }
}

TEST_F(TextUtils, UpperStrChangesOnlyAsciiLetters) {
  std::string all;
  // Codes 1 to 255 fill a string exactly; with 0 added the 256 values would not fit.
  for (int ch = 0; ch < 255; ++ch) {
    all += static_cast<char>(ch + 1);
  }
  std::string want = all;
  for (char& ch : want) {
    if (ch >= 'a' && ch <= 'z') {
      ch = static_cast<char>(ch - 32);
    }
  }
  EXPECT_EQ(Text(UpperStr(S(all))), want);
  // Byte 84h is a lower-case a with diaeresis in CP437 and must stay as it is.
  EXPECT_EQ(Text(UpperStr(S("mYdoor-1 \x84"))), "MYDOOR-1 \x84");
}

// The padding is 40 minus half the visible length, rounded down: 25 visible characters give 40 -
// 12 = 28 blanks. From 80 on nothing is added.
TEST_F(TextUtils, CentreTextPadsToTheMiddleOfAnEightyColumnLine) {
  const struct {
    std::string text;
    int blanks;
  } cases[] = {
      {"", 40},
      {"abc", 39},
      {std::string(25, 'x'), 28},
      {"|10" + std::string(25, 'x'), 28},  // codes do not count
      {std::string(79, 'x'), 1},
      {std::string(80, 'x'), 0},
      {std::string(200, 'x'), 0},
      {"|", 0},  // wraps to 254: too wide to centre
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Text(CentreText(S(c.text))), std::string(c.blanks, ' ') + c.text)
        << '"' << c.text << '"';
  }
}

TEST_F(TextUtils, CentreTextCutsAtTheCapacity) {
  // 128 bars: the visible length wraps to 0, so 40 blanks go before them.
  EXPECT_EQ(Text(CentreText(S(std::string(128, '|')))),
            std::string(40, ' ') + std::string(128, '|'));
  // 254 bars after a letter: 255 - 762 wraps to 5, so 38 blanks, and the end is cut.
  std::string full(255, '|');
  full[0] = 'a';
  // 38 blanks and 255 characters make 293, so the last 38 characters of the text are dropped, not
  // the blanks.
  Str255 out = CentreText(S(full));
  EXPECT_EQ(out.len, 255);
  EXPECT_EQ(Text(out), std::string(38, ' ') + full.substr(0, 255 - 38));
}

// -32768 has no positive 16-bit counterpart, so its sign cannot be removed in 16 bits. WordToStr
// is unsigned and reaches 65535.
TEST_F(TextUtils, NumbersToTextAtTheExtremes) {
  EXPECT_EQ(Text(IntToStr(0)), "0");
  EXPECT_EQ(Text(IntToStr(-5)), "-5");
  EXPECT_EQ(Text(IntToStr(100)), "100");
  EXPECT_EQ(Text(IntToStr(32767)), "32767");
  EXPECT_EQ(Text(IntToStr(-32768)), "-32768");
  EXPECT_EQ(Text(WordToStr(0)), "0");
  EXPECT_EQ(Text(WordToStr(65535)), "65535");
  EXPECT_EQ(Text(WordToStr(10)), "10");
}

TEST_F(TextUtils, NumberTextReadsBack) {
  // The counter is an int because a 16-bit one could not step past 32767 to end the loop.
  for (int v = -32768; v <= 32767; v += 97) {
    EXPECT_EQ(StrToInt(IntToStr(static_cast<int16_t>(v))), v);
  }
  EXPECT_EQ(StrToLong(WordToStr(65535)), 65535);
}

TEST_F(TextUtils, StrOfAndAppendCutAt255) {
  Str255 s = StrOf(std::string(300, 'a').c_str());
  EXPECT_EQ(s.len, 255);
  StrAppendChar(s, 'b');
  StrAppend(s, "cd");
  StrAppend(s, S("ef"));
  EXPECT_EQ(Text(s), std::string(255, 'a'));

  Str255 t = StrOf("ab");
  // 2 + 254 is one more than fits, so a single x is lost and the part that fits is still appended.
  StrAppend(t, S(std::string(254, 'x')));
  EXPECT_EQ(Text(t), "ab" + std::string(253, 'x'));
  EXPECT_EQ(StrOf(nullptr).len, 0);
  EXPECT_EQ(StrOfBytes(nullptr, 10).len, 0);
  // A zero byte is a character like others here: the length is stored, not found by a terminator.
  EXPECT_EQ(Text(StrOfChar(0)), std::string(1, '\0'));
}

TEST_F(TextUtils, StrEqualComparesLengthAndBytes) {
  EXPECT_TRUE(StrEqual(S("abc"), S("abc")));
  EXPECT_FALSE(StrEqual(S("abc"), S("abd")));
  EXPECT_FALSE(StrEqual(S("abc"), S("ab")));
  EXPECT_TRUE(StrEqual(S(""), ""));
  EXPECT_TRUE(StrEqual(S("ADOPT"), "ADOPT"));
  EXPECT_FALSE(StrEqual(S("ADOPT"), "ADOPTS"));
  EXPECT_FALSE(StrEqual(S("ADOPT"), "adopt"));
  // Cutting the longer text to 255 before comparing would wrongly make these two equal.
  EXPECT_FALSE(StrEqual(S(std::string(255, 'a')), std::string(256, 'a').c_str()));
}

TEST_F(TextUtils, StrAtIsZeroOutsideTheString) {
  Str255 s = S("abc");
  EXPECT_EQ(StrAt(s, 1), 'a');
  EXPECT_EQ(StrAt(s, 3), 'c');
  for (int pos : {0, 4, 255, 256, -1, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(StrAt(s, pos), 0) << pos;
  }
}

// Both work on the overlap of pos to pos + count - 1 with the string. For -5 and 7 that is -5 to
// 1, so only the first character counts. With INT32_MAX as the count and a positive pos the sum
// exceeds 32 bits and must not wrap.
TEST_F(TextUtils, StrCopyAndDeleteKeepOnlyThePartInsideTheString) {
  const struct {
    int pos, count;
    std::string copied, left;
  } cases[] = {
      {1, 3, "abc", "def"},
      {4, 3, "def", "abc"},
      {2, 100, "bcdef", "a"},
      {6, 1, "f", "abcde"},
      {7, 1, "", "abcdef"},
      {0, 3, "ab", "cdef"},  // position 0 lies outside: only 1 and 2 are in range
      {-5, 7, "a", "bcdef"},
      {-5, 6, "", "abcdef"},
      {3, 0, "", "abcdef"},
      {3, -1, "", "abcdef"},
      {INT32_MIN, INT32_MAX, "", "abcdef"},
      {-1, INT32_MAX, "abcdef", ""},
      {INT32_MAX, INT32_MAX, "", "abcdef"},
      {2, INT32_MAX, "bcdef", "a"},
  };
  for (const auto& c : cases) {
    Str255 s = S("abcdef");
    // The copy comes first because StrDelete changes s in place.
    EXPECT_EQ(Text(StrCopy(s, c.pos, c.count)), c.copied) << c.pos << "," << c.count;
    StrDelete(s, c.pos, c.count);
    EXPECT_EQ(Text(s), c.left) << c.pos << "," << c.count;
  }
}

TEST_F(TextUtils, StrPosFindsTheFirstOccurrence) {
  Str255 s = S("a=b=c");
  EXPECT_EQ(StrPos('=', s), 2);
  EXPECT_EQ(StrPos('x', s), 0);
  EXPECT_EQ(StrPos('a', S("")), 0);
  EXPECT_EQ(StrPos("b=c", s), 3);
  EXPECT_EQ(StrPos("a=b=c", s), 1);
  EXPECT_EQ(StrPos("a=b=c=", s), 0);
  EXPECT_EQ(StrPos("", s), 0);
  EXPECT_EQ(StrPos(nullptr, s), 0);
  // The string is full at 255, so a match starting on its last character would have to read beyond
  // it. The next case starts at 254, the last place where two characters fit.
  EXPECT_EQ(StrPos("ab", S(std::string(254, 'x') + "a")), 0);  // a partial match at the end
  EXPECT_EQ(StrPos("xa", S(std::string(254, 'x') + "a")), 254);
}

}  // namespace
