/*
 * Makes real files and directories in a scratch directory and checks how DOS-style names are
 * matched to them, which error numbers come back, and what opening a file tells about its line
 * ends. The fixture makes the scratch directory current, so relative names in a test resolve
 * there; the current directory belongs to the whole process, so these tests cannot share it with
 * other threads that use relative paths. Tests build a tree first, then ask for the resolved path
 * or for the result of an open, with failures compared as DOS error numbers.
 */
#include "platform/host/dos_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "scratch_dir.h"

namespace {

// A scratch directory, made the current one for the test.
class DosFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.Path().empty());
    // Held as a descriptor, so the way back needs no path.
    savedCwd_ = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(chdir(scratch_.Path().c_str()), 0);
  }
  // Runs before scratch_ is destroyed, so the process has left the directory by then.
  void TearDown() override {
    fchdir(savedCwd_);
    close(savedCwd_);
  }

  // Makes one level only: parents must come first. A failed ASSERT here leaves this helper, not
  // the calling test.
  void Dir(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }
  void File(const std::string& path, const std::string& bytes = "x") {
    // O_TRUNC lets a loop reuse one name without bytes of a longer earlier case staying behind.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // cppcheck-suppress resourceLeak ; a failed open leaves nothing to close
    ASSERT_GE(fd, 0) << path;
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    close(fd);
    ASSERT_EQ(written, static_cast<ssize_t>(bytes.size()));
  }

  // The resolved path, or "error N".
  static std::string Resolve(const std::string& name) {
    char out[1024];
    // The length goes with the name, so a NUL inside it reaches the resolver instead of ending the
    // name.
    const uint8_t err =
        ResolveDosName(reinterpret_cast<const uint8_t*>(name.data()), name.size(), out, sizeof out);
    return err == 0 ? std::string(out) : "error " + std::to_string(err);
  }

  static uint8_t Open(const std::string& name, bool* lfLineEnds = nullptr) {
    int fd = -1;
    bool lf = false;
    const uint8_t err =
        OpenDosFile(reinterpret_cast<const uint8_t*>(name.data()), name.size(), &fd, &lf);
    if (fd >= 0) {
      close(fd);
    }
    if (lfLineEnds != nullptr) {
      *lfLineEnds = lf;
    }
    return err;
  }

  ScratchDir scratch_{"vrasko-dos"};
  int savedCwd_ = -1;
};

TEST_F(DosFiles, NamesResolveByComponentWithoutRegardToCase) {
  Dir("home");
  Dir("home/bbs");
  Dir("home/bbs/node1");
  File("home/bbs/node1/door.sys");
  Dir("NODE2");
  File("NODE2/Dorinfo1.Def");
  File("vrasko.cfg");
  struct Case {
    std::string name;
    std::string expected;
  } cases[] = {
      {"vrasko.cfg", "vrasko.cfg"},                                 // as given
      {"VRASKO.CFG", "vrasko.cfg"},                                 // case
      {"HOME/BBS/NODE1\\DOOR.SYS", "home/bbs/node1/door.sys"},      // the kit's /D form
      {"home\\bbs\\node1\\door.sys", "home/bbs/node1/door.sys"},    // backslashes
      {"HOME//BBS\\\\NODE1\\DOOR.SYS", "home/bbs/node1/door.sys"},  // doubled separators
      {scratch_.Path() + "/HOME/BBS/NODE1\\DOOR.SYS",
       scratch_.Path() + "/home/bbs/node1/door.sys"},  // absolute
      {"node2\\DORINFO1.DEF", "NODE2/Dorinfo1.Def"},
      {"HOME/BBS/NODE1\\DORINFO1.DEF", "error 2"},  // the file is missing
      {"HOME/BBS/NODE9\\DOOR.SYS", "error 3"},      // a directory on the way is missing
      {"VRASKO.CFG\\DOOR.SYS", "error 3"},          // a file is no directory
      {"", "error 2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Resolve(c.name), c.expected) << c.name;
  }
}

TEST_F(DosFiles, TheExactSpellingComesFirstThenTheFirstInByteOrder) {
  File("users.txt", "lower");
  File("Users.txt", "mixed");
  File("USERS.TXT", "upper");
  EXPECT_EQ(Resolve("Users.txt"), "Users.txt");
  // No file is spelled exactly so; capitals have lower byte values than small letters, which puts
  // USERS.TXT before Users.txt and users.txt.
  EXPECT_EQ(Resolve("users.TXT"), "USERS.TXT");
  // On the way to a file only directories count.
  File("NODE");
  Dir("node");
  File("node/door.sys");
  // The file NODE matches the spelling exactly, yet the directory node is taken.
  EXPECT_EQ(Resolve("NODE\\DOOR.SYS"), "node/door.sys");
}

TEST_F(DosFiles, NothingOutsideTheNamedDirectoryIsSearched) {
  Dir("a");
  Dir("a/sub");
  File("a/sub/door.sys");
  File("door.sys");
  Dir("b");
  // Error 2 rather than 3: the directory itself was found.
  EXPECT_EQ(Resolve("B\\DOOR.SYS"), "error 2");  // not taken from the parent
  EXPECT_EQ(Resolve("A\\DOOR.SYS"), "error 2");  // nor from a subdirectory
}

TEST_F(DosFiles, ANameHoldingANulIsNotFound) {
  File("door.sys");
  // 8 letters, the NUL and 4 more make 13; without the count the string would end at the NUL and
  // name the existing file.
  EXPECT_EQ(Resolve(std::string("door.sys\0.bak", 13)), "error 2");
  EXPECT_EQ(Resolve(std::string("door.sys\0", 9)), "error 2");
}

TEST_F(DosFiles, OnlyRegularFilesOpen) {
  Dir("node1");
  File("door.sys");
  ASSERT_EQ(mkfifo("pipe", 0644), 0);
  EXPECT_EQ(Open("DOOR.SYS"), 0);
  EXPECT_EQ(Open("NODE1"), 5);  // a directory is not a file
  EXPECT_EQ(Open("NODE1\\"), 5);
  EXPECT_EQ(Open("pipe"), 5);       // and a FIFO would hold the door waiting
  EXPECT_EQ(Open("/dev/zero"), 5);  // an endless device
  EXPECT_EQ(Open("missing"), 2);
  chmod("door.sys", 0);
  // Root may read a file whatever its mode, so the refusal shows only for other users.
  if (geteuid() != 0) {
    EXPECT_EQ(Open("door.sys"), 5);
  }
}

TEST_F(DosFiles, AFileWithoutCarriageReturnsEndsItsLinesWithLineFeeds) {
  struct Case {
    const char* what;
    std::string bytes;
    bool lf;
  } cases[] = {
      {"LF only", "a\nb\n", true},
      {"CR LF", "a\r\nb\r\n", false},
      {"one CR late in a big file", std::string(10000, 'x') + "\r", false},
      {"a CR after character 26 is never read", "a\nb\x1a\r\n", true},
      {"empty", "", true},
  };
  for (const Case& c : cases) {
    File("t.txt", c.bytes);
    bool lf = !c.lf;
    ASSERT_EQ(Open("T.TXT", &lf), 0) << c.what;
    EXPECT_EQ(lf, c.lf) << c.what;
  }
}

// CR LF lines and LF-only lines in one file (one line edited on Linux): the
// file is read by CR, and the mix is told.
TEST_F(DosFiles, AFileWithCrLfAndLoneLineFeedsIsToldToMixThem) {
  // In the split cases 4095 letters and the CR fill offsets 0-4095, and the LF stands at 4096. The
  // CR must be remembered across blocks for that LF to count as its pair; a second LF at 4097 is
  // alone.
  struct Case {
    const char* what;
    std::string bytes;
    bool mixed;
  } cases[] = {
      {"one LF-only line among CR LF lines", "a\r\nb\nc\r\n", true},
      {"a lone LF first", "\na\r\n", true},
      {"CR LF split at the scan's block", std::string(4095, 'x') + "\r\ny\r\n", false},
      {"LF-only line split after a block's CR", std::string(4095, 'x') + "\r\n\n", true},
      {"CR LF only", "a\r\nb\r\n", false},
      {"CR only", "a\rb\r", false},
      {"LF only", "a\nb\n", false},
      {"the lone LF after character 26 is never read", "a\r\n\x1a\n", false},
  };
  for (const Case& c : cases) {
    File("t.txt", c.bytes);
    int fd = -1;
    bool lf = false;
    // Starts as the wrong answer, so a call that never sets it fails the case.
    bool mixed = !c.mixed;
    ASSERT_EQ(OpenDosFile(reinterpret_cast<const uint8_t*>("T.TXT"), 5, &fd, &lf, &mixed), 0)
        << c.what;
    close(fd);
    EXPECT_EQ(mixed, c.mixed) << c.what;
  }
}

TEST_F(DosFiles, TheFileIsReadFromItsStartAfterTheScan) {
  File("t.txt", "first\nsecond\n");
  int fd = -1;
  bool lf = false;
  // Looking for line ends moves the descriptor's offset; left at the end of these 13 bytes, the
  // read below would give 0.
  ASSERT_EQ(OpenDosFile(reinterpret_cast<const uint8_t*>("T.TXT"), 5, &fd, &lf), 0);
  // Zeroed and one byte longer than the read, so the text is terminated for the comparison.
  char buf[6] = {};
  EXPECT_EQ(read(fd, buf, 5), 5);
  EXPECT_STREQ(buf, "first");
  close(fd);
}

}  // namespace
