/*
 * Starts the program with each standard stream sent to a terminal, a pipe, a caller's socket or
 * /dev/null, and records what comes back. The constructor opens the test's ends and the program's
 * ends together, starts the program, then drops the copies the test must not hold. From then on
 * each wait runs through WaitUntil and Pump, which collect from the open streams at once, with
 * terminal bytes going both into a raw record and into the screen view. The free functions prepare
 * configuration and environment for a run and judge what it left behind.
 */
#include "e2e/door_run.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "util/cp437.h"

namespace {

// The waiting step looks for room to write and reads nothing, unlike CallerRun::Send, so output
// the program produces meanwhile stays uncollected until the next Pump.
void WriteAll(const int& fd, const std::string& bytes) {
  WriteWithin(fd, bytes, 5000, [&] {
    struct pollfd p = {fd, POLLOUT, 0};
    poll(&p, 1, 50);
  });
}

}  // namespace

// Splits at CR LF alone, so a lone LF stays inside its line. "A\r\n\r\nB\r\n" gives "A", "" and
// "B": empty lines count, which keeps the numbering right, but the final line end adds no extra
// entry.
std::vector<std::string> SampleConfigLines() {
  const std::string all = ReadFile(std::string(VRASKO_EXAMPLES) + "/vrasko.cfg");
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < all.size()) {
    const size_t end = all.find("\r\n", start);
    lines.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    start = (end == std::string::npos) ? all.size() : end + 2;
  }
  return lines;
}

void WriteConfig(const ScratchDir& dir, const std::vector<std::pair<int, std::string>>& changes) {
  std::vector<std::string> lines = SampleConfigLines();
  for (const auto& [number, line] : changes) {
    if (static_cast<int>(lines.size()) < number) {
      lines.resize(static_cast<size_t>(number));
    }
    lines[static_cast<size_t>(number - 1)] = line;
  }
  dir.Write("vrasko.cfg", droptext::Lines(lines));
}

// controllingTerminal keeps its default of true, so the pseudo-terminal is still passed to Start
// although none of the three streams uses it.
RunOptions PipedRun(const std::vector<std::string>& words) {
  RunOptions options;
  options.words = words;
  options.in = Stream::kNull;
  options.out = Stream::kPipe;
  options.err = Stream::kPipe;
  return options;
}

DoorRun::DoorRun(const ScratchDir& dir, const RunOptions& options) {
  screen_ = std::make_unique<SysopView>(options.cols, options.rows);
  if (!OpenPty(&master_, &slave_, &initialModes_, options.rows, options.cols)) {
    return;
  }

  int callerPair[2] = {-1, -1};
  const bool wantsCaller = options.in == Stream::kCaller || options.out == Stream::kCaller ||
                           options.err == Stream::kCaller;
  // One pair serves every stream set to kCaller, so input, output and errors sent there share a
  // single line, as on a real board.
  if (wantsCaller && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, callerPair) == 0) {
    caller_fd_ = callerPair[0];
    SetNonBlocking(caller_fd_);
  }
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  int childFds[3] = {-1, -1, -1};
  // Both arrays are indexed by descriptor number: 0 input, 1 output, 2 errors.
  const Stream streams[3] = {options.in, options.out, options.err};
  int* parentPipes[3] = {&stdinPipe_, &stdoutPipe_, &stderrPipe_};
  for (int i = 0; i < 3; ++i) {
    switch (streams[i]) {
      case Stream::kTerminal:
        childFds[i] = slave_;
        break;
      case Stream::kCaller:
        childFds[i] = callerPair[1];
        break;
      case Stream::kNull:
        childFds[i] = null;
        break;
      case Stream::kPipe: {
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0) {
          break;
        }
        // The program reads from its input pipe and writes to the other two, so the ends swap for
        // descriptor 0.
        childFds[i] = (i == 0) ? p[0] : p[1];
        *parentPipes[i] = (i == 0) ? p[1] : p[0];
        // Pump drains the reading ends and must not block there; the writing end for standard
        // input stays blocking.
        if (i != 0) {
          SetNonBlocking(p[0]);
        }
        break;
      }
    }
  }
  process_.Start(dir.Path(), options.words, childFds, options.controllingTerminal ? slave_ : -1);
  for (int i = 0; i < 3; ++i) {
    // Closes just the program's pipe ends, without which the test would see no end of file. The
    // others can stand in several slots: slave_ stays open for TerminalModes, while the socket end
    // and /dev/null are closed once below.
    if (childFds[i] >= 0 && childFds[i] != slave_ && childFds[i] != null &&
        childFds[i] != callerPair[1]) {
      close(childFds[i]);
    }
  }
  if (callerPair[1] >= 0) {
    close(callerPair[1]);
  }
  close(null);
}

DoorRun::~DoorRun() {
  process_.Kill();
  for (int fd : {master_, slave_, stdinPipe_, stdoutPipe_, stderrPipe_, caller_fd_}) {
    if (fd >= 0) {
      close(fd);
    }
  }
}

void DoorRun::Type(const std::string& bytes) {
  WriteAll(master_, bytes);
}
void DoorRun::SendStdin(const std::string& bytes) {
  WriteAll(stdinPipe_, bytes);
}
void DoorRun::SendCaller(const std::string& bytes) {
  WriteAll(caller_fd_, bytes);
}

// Closing the test's writing end gives the program end of file on its input. The -1 keeps the
// destructor from closing a number that may by then belong to something else.
void DoorRun::CloseStdin() {
  if (stdinPipe_ >= 0) {
    close(stdinPipe_);
    stdinPipe_ = -1;
  }
}

void DoorRun::Signal(int sig) {
  process_.Signal(sig);
}

void DoorRun::Resize(int rows, int cols) {
  struct winsize size = {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  // The view changes size before the terminal does, so whatever the program redraws on the signal
  // is fed into a view that already has the new size.
  screen_->Resize(cols, rows);
  ioctl(master_, TIOCSWINSZ, &size);  // the terminal's process group gets SIGWINCH
}

void DoorRun::CloseTerminal() {
  if (master_ >= 0) {
    close(master_);
    master_ = -1;
  }
}

void DoorRun::Pump(int timeoutMs) {
  // The streams are told apart by the address of the member, not by its value, since several
  // closed ones may all hold -1.
  PollReadable({&master_, &stdoutPipe_, &stderrPipe_, &caller_fd_}, timeoutMs, [this](int* fd) {
    if (fd == &master_) {
      std::string got;
      Drain(master_, got, kNoLimit, true);  // the test keeps the terminal to read its mode
      terminal_ += got;
      screen_->Feed(got);
    } else if (fd == &stdoutPipe_) {
      Drain(stdoutPipe_, stdout_);
    } else if (fd == &stderrPipe_) {
      Drain(stderrPipe_, stderr_);
    } else {
      Drain(caller_fd_, caller_, kNoLimit, true);
    }
  });
}

// Collects from all streams whichever one done() looks at; otherwise a pipe nobody reads could
// fill up and stop the program before the condition comes true.
bool DoorRun::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  return PumpUntil(process_, done, timeoutMs, [this](int ms) { Pump(ms); });
}

bool DoorRun::WaitForScreen(const std::string& utf8, int timeoutMs) {
  return WaitUntil([&] { return screen_->Contains(utf8); }, timeoutMs);
}

bool DoorRun::WaitForCaller(const std::string& bytes, int timeoutMs) {
  return WaitUntil([&] { return caller_.find(bytes) != std::string::npos; }, timeoutMs);
}

int DoorRun::WaitExit(int timeoutMs) {
  if (!WaitUntil([&] { return process_.exited; }, timeoutMs)) {
    process_.Kill();
    return -1;
  }
  // Output still in the pipes and the terminal after the end.
  for (int i = 0; i < 5; ++i) {
    Pump(10);
  }
  return process_.status;
}

// Works after the program ended because the test holds slave_ open itself.
struct termios DoorRun::TerminalModes() const {
  struct termios modes = {};
  tcgetattr(slave_, &modes);
  return modes;
}

// Takes one unit per round: a whole CSI sequence, a plain CR, LF or BEL, or one UTF-8 character.
// For ESC [ 2 J the inner loop passes "2", stops at the final byte J (0x4A), and i moves on four
// bytes.
std::string FirstForeignControl(const std::string& bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (b == 0x1b) {
      if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
        return "ESC not starting a CSI at byte " + std::to_string(i);
      }
      size_t j = i + 2;
      while (j < bytes.size() && (static_cast<uint8_t>(bytes[j]) < 0x40 || bytes[j] > 0x7e)) {
        if (static_cast<uint8_t>(bytes[j]) < 0x20) {
          return "control byte inside a CSI at byte " + std::to_string(j);
        }
        ++j;
      }
      i = j + 1;
      continue;
    }
    if (b == '\r' || b == '\n' || b == '\a') {
      ++i;
      continue;
    }
    // The lead byte gives the number of bytes to follow and the top bits of the character. E2 94
    // 80 has two to follow: 0x02, then 0x94, then 0x2500, a horizontal box line.
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    uint32_t cp = more == 3 ? (b & 0x07u) : more == 2 ? (b & 0x0Fu) : more == 1 ? (b & 0x1Fu) : b;
    // 0x80 to 0xBF can only continue a character, so one found here has no lead byte.
    if (b >= 0x80 && more == 0) {
      return "byte " + std::to_string(b) + " outside a UTF-8 character at " + std::to_string(i);
    }
    ++i;
    for (int k = 0; k < more; ++k, ++i) {
      if (i >= bytes.size() || (static_cast<uint8_t>(bytes[i]) & 0xC0) != 0x80) {
        return "broken UTF-8 at byte " + std::to_string(i);
      }
      cp = cp << 6 | (static_cast<uint8_t>(bytes[i]) & 0x3Fu);
    }
    // The check runs on the decoded character because C2 9B is well-formed UTF-8 for 0x9B, a
    // control that a terminal may take as the start of a CSI. By now i is past the character,
    // hence "before byte".
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      return "control character " + std::to_string(cp) + " before byte " + std::to_string(i);
    }
  }
  return "";
}

std::string Glyphs(const std::string& cp437) {
  std::string out;
  char glyph[4];
  for (char c : cp437) {
    // The buffer holds no terminating zero; the returned length says how much of it to append.
    out.append(glyph, Cp437ToUtf8(static_cast<uint8_t>(c), glyph));
  }
  return out;
}

// Reads to the end of the stream without asking for the size, so it also works for /proc files,
// which report size 0; CallerRun::IgnoredAtEnd needs that.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Rows and columns count from 1. The checks run in order and the first that fails is the one
// reported, so a status line on the last row is named as such, not as leftover text.
std::string StatusLineLeft(const SysopView& screen, int lastRow) {
  for (int row = 1; row <= screen.Rows(); ++row) {
    if (screen.RowUtf8(row).find("Time Left") != std::string::npos) {
      return "the status line on row " + std::to_string(row);
    }
  }
  if (screen.RowUtf8(lastRow).find_first_not_of(' ') != std::string::npos) {
    return "row " + std::to_string(lastRow) + " holds " + screen.RowUtf8(lastRow);
  }
  if (screen.CursorRow() != lastRow || screen.CursorCol() != 1 || !screen.CursorVisible()) {
    return "the cursor at " + std::to_string(screen.CursorCol()) + "," +
           std::to_string(screen.CursorRow()) + (screen.CursorVisible() ? "" : ", hidden");
  }
  return "";
}

std::vector<std::string> Preloaded(const std::string& library) {
  // The sanitizers' runtime wants to be loaded first; it still is, but the
  // preloaded library comes before it in the list it checks.
  std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
  // Joins the test's own options into the same entry, so they still reach the program:
  // detect_leaks=0 becomes verify_asan_link_order=0:detect_leaks=0.
  if (const char* own = getenv("ASAN_OPTIONS")) {
    asan += std::string(":") + own;
  }
  return {"LD_PRELOAD=" + library, asan};
}

// A factor of 60 gives "+0 x60": no offset, and a minute passes in a second. An empty result would
// leave the program at normal speed, so a test that depends on the factor has to check for it.
std::vector<std::string> FastClock(int factor) {
  const char* const library = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
  if (access(library, R_OK) != 0) {
    return {};
  }
  std::vector<std::string> env = Preloaded(library);
  env.push_back("FAKETIME=+0 x" + std::to_string(factor));
  return env;
}

// Overlapping matches count: "aa" occurs twice in "aaa". An empty needle gives the length plus
// one.
size_t Occurrences(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

// Compares field by field, since a memcmp of the whole struct would also take in padding; line
// speeds are left out.
bool SameModes(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}
