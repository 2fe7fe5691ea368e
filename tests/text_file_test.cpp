/*
 * Pins down how text files are opened, cut into lines and closed, using simulated files instead of
 * a disk. Tests plant bytes or an error through the sim calls, run the reader, then check the
 * lines and the simulation's record of opened names and open files. That record is shared state,
 * so the fixture resets it before each test.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "sim/sim.h"

namespace {

class TextFileRead : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }

  // The first count lines of a file holding bytes.
  static std::vector<std::string> ReadLines(const std::string& bytes, int count) {
    sim::SetFile("t.txt", bytes);
    TextFile tf;
    // EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in a
    // function that returns the lines.
    EXPECT_EQ(TextOpen(&tf, sim::ToStr("t.txt")), 0);
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
      Str255 line;
      TextReadLine(&tf, &line);
      lines.push_back(sim::ToString(line));
    }
    TextClose(&tf);
    return lines;
  }
};

using Lines = std::vector<std::string>;

// A CR ends a line and takes one LF after it. An LF ends a line by itself only where no CR comes
// before the end or character 26, so the first LF of the mixed case is text.
TEST_F(TextFileRead, SplitsLinesByTheDosRule) {
  struct Case {
    const char* what;
    std::string bytes;
    Lines expected;
  };
  const Case cases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two", ""}},
      {"CR alone", "one\rtwo\r", {"one", "two", ""}},
      {"LF inside a CR file is text", "a\nb\r\nc", {"a\nb", "c", ""}},
      {"LF LF after CR", "a\r\n\nb\r", {"a", "\nb", ""}},
      {"CR CR is an empty line", "a\r\rb", {"a", "", "b"}},
      {"LF-only file", "one\ntwo\n\nfour", {"one", "two", "", "four"}},
      {"a CR after character 26 leaves an LF-only file", "one\ntwo\n\x1a\r\n", {"one", "two", ""}},
      {"character 26 ends the file",
       "a\r\nb\x1a"
       "c\r\nd\r\n",
       {"a", "b", ""}},
      {"character 26 at the start",
       "\x1a"
       "a\r\n",
       {"", ""}},
      {"NUL bytes are kept", std::string("a\0b\r\n", 5), {std::string("a\0b", 3), ""}},
      {"empty file", "", {"", ""}},
  };
  for (const Case& c : cases) {
    // The expected list sets how many reads are made, so a closing "" stands for a read at the end
    // of the file.
    EXPECT_EQ(ReadLines(c.bytes, static_cast<int>(c.expected.size())), c.expected) << c.what;
  }
}

TEST_F(TextFileRead, CutsALongLineAndSkipsItsRest) {
  std::string longLine;
  for (int i = 0; i < 300; ++i) {
    longLine.push_back(static_cast<char>('a' + i % 26));
  }
  // Of 300 characters 255 are kept; the other 45 must not turn up as the second line.
  EXPECT_EQ(ReadLines(longLine + "\r\nnext\r\n", 2), (Lines{longLine.substr(0, 255), "next"}));
  EXPECT_EQ(ReadLines(longLine + "\nnext\n", 2), (Lines{longLine.substr(0, 255), "next"}));
}

TEST_F(TextFileRead, LinesCrossingTheBufferAreWhole) {
  // Lines of 99 characters put CR LF pairs across every buffer boundary.
  std::string bytes;
  Lines expected;
  for (int i = 0; i < 12; ++i) {
    std::string line(99, static_cast<char>('A' + i));
    // A line takes 101 bytes with its ending, and its own letter shows up bytes mixed in from a
    // neighbour.
    bytes += line + "\r\n";
    expected.push_back(line);
  }
  expected.push_back("");
  EXPECT_EQ(ReadLines(bytes, 13), expected);
}

TEST_F(TextFileRead, OpenReportsTheDosErrorAndReadsNothing) {
  sim::SetOpenError("locked.txt", 5);
  TextFile tf;
  EXPECT_EQ(TextOpen(&tf, sim::ToStr("missing.txt")), 2);
  EXPECT_EQ(TextOpen(&tf, sim::ToStr("locked.txt")), 5);
  // The old text must go although neither open succeeded, or a caller would take it for a line of
  // the file.
  Str255 line = sim::ToStr("stale");
  TextReadLine(&tf, &line);
  EXPECT_EQ(line.len, 0);
  TextClose(&tf);
  EXPECT_EQ(sim::OpenLog(), (std::vector<std::string>{"missing.txt", "locked.txt"}));
}

TEST_F(TextFileRead, CloseReleasesTheFile) {
  sim::SetFile("t.txt", "x\r\n");
  TextFile tf;
  ASSERT_EQ(TextOpen(&tf, sim::ToStr("t.txt")), 0);
  EXPECT_EQ(sim::OpenFileCount(), 1);
  TextClose(&tf);
  // A second close must do nothing and leave the count at 0.
  TextClose(&tf);
  EXPECT_EQ(sim::OpenFileCount(), 0);
}

TEST_F(TextFileRead, ReadErrorStopsWithARuntimeError) {
  sim::SetFile("bad.txt", "line\r\n");
  sim::SetReadError("bad.txt", 100);
  // The lambda does not call TextClose, so the zero count at the end shows that a halt leaves no
  // file open.
  int code = sim::RunUntilHalt([] {
    TextFile tf;
    ASSERT_EQ(TextOpen(&tf, sim::ToStr("bad.txt")), 0);
    Str255 line;
    TextReadLine(&tf, &line);
  });
  EXPECT_EQ(code, 100);
  EXPECT_EQ(sim::PlainLines(), (std::vector<std::string>{"Runtime error 100"}));
  EXPECT_EQ(sim::OpenFileCount(), 0);
}

TEST_F(TextFileRead, FileExistsOnlyForAFileThatOpens) {
  sim::SetFile("USERS.TXT", "Ann\r\n");
  sim::SetFile("EMPTY.TXT", "");
  sim::SetOpenError("LOCKED.TXT", 5);
  EXPECT_TRUE(FileExists(sim::ToStr("USERS.TXT")));
  EXPECT_TRUE(FileExists(sim::ToStr("EMPTY.TXT")));
  EXPECT_FALSE(FileExists(sim::ToStr("MISSING.TXT")));
  EXPECT_FALSE(FileExists(sim::ToStr("LOCKED.TXT")));
  EXPECT_FALSE(FileExists(sim::ToStr("")));
  // Tried once each and closed again; the empty name is never opened.
  EXPECT_EQ(sim::OpenFileCount(), 0);
  EXPECT_EQ(sim::OpenLog(),
            (std::vector<std::string>{"USERS.TXT", "EMPTY.TXT", "MISSING.TXT", "LOCKED.TXT"}));
}

}  // namespace
