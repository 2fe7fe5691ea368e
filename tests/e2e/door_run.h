// End-to-end runs of the built program: a scratch directory with files, the
// program started in it with chosen words and chosen standard streams, and
// everything it writes collected with bounded waits. A run that does not end
// in time is killed; no wait here can hang. Also the texts the tests feed the
// door and the checks of what it left on a terminal.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drop_file_text.h"
#include "e2e/program_process.h"
#include "e2e/sysop_view.h"
#include "scratch_dir.h"

// The sample configuration's lines, without their CR LF ends.
std::vector<std::string> SampleConfigLines();
// The sample configuration with its lines replaced (1-based number → text),
// lines ending in CR LF as the door expects, written as dir/vrasko.cfg.
void WriteConfig(const ScratchDir& dir,
                 const std::vector<std::pair<int, std::string>>& changes = {});

// Where a standard stream of the program goes.
enum class Stream {
  kTerminal,  // the sysop's pseudo-terminal
  kPipe,      // a pipe the test reads or writes
  kCaller,    // one end of a socket pair: the caller's line
  kNull,      // /dev/null
};

struct RunOptions {
  std::vector<std::string> words;
  Stream in = Stream::kTerminal;
  Stream out = Stream::kTerminal;
  Stream err = Stream::kTerminal;
  // The pseudo-terminal is the program's controlling terminal (its /dev/tty).
  bool controllingTerminal = true;
  int rows = 25;
  int cols = 80;
};

// Standard input on /dev/null and output and error to pipes: a run with no
// terminal and no caller, whose messages the test reads.
RunOptions PipedRun(const std::vector<std::string>& words);

class DoorRun {
 public:
  DoorRun(const ScratchDir& dir, const RunOptions& options);
  ~DoorRun();
  DoorRun(const DoorRun&) = delete;
  DoorRun& operator=(const DoorRun&) = delete;

  // Keys at the sysop's terminal, bytes into the standard-input pipe, bytes
  // from the caller.
  void Type(const std::string& bytes);
  void SendStdin(const std::string& bytes);
  void CloseStdin();
  void SendCaller(const std::string& bytes);
  void Signal(int sig);
  // The sysop's terminal changes its size, or goes away (its master closed).
  void Resize(int rows, int cols);
  void CloseTerminal();

  // Collects output until done() is true or timeoutMs passed; true if done.
  bool WaitUntil(const std::function<bool()>& done, int timeoutMs);
  bool WaitForScreen(const std::string& utf8, int timeoutMs = 5000);
  bool WaitForCaller(const std::string& bytes, int timeoutMs = 5000);
  // The exit code once the program ended; -1 when it did not end in time
  // (it is killed then), 128 + n when a signal n ended it.
  int WaitExit(int timeoutMs = 5000);

  const std::string& TerminalBytes() const { return terminal_; }
  const std::string& StdoutBytes() const { return stdout_; }
  const std::string& StderrBytes() const { return stderr_; }
  const std::string& CallerBytes() const { return caller_; }
  const SysopView& Screen() const { return *screen_; }
  // The pseudo-terminal's mode now, and before the program started.
  struct termios TerminalModes() const;
  const struct termios& InitialModes() const { return initialModes_; }

 private:
  void Pump(int timeoutMs);

  ProgramProcess process_;
  int master_ = -1;
  int slave_ = -1;
  int stdinPipe_ = -1;
  int stdoutPipe_ = -1;
  int stderrPipe_ = -1;
  int caller_fd_ = -1;
  std::string terminal_;
  std::string stdout_;
  std::string stderr_;
  std::string caller_;
  std::unique_ptr<SysopView> screen_;
  struct termios initialModes_ = {};
};

// The bytes the program wrote to a terminal, checked as a terminal would
// take them: every byte part of a glyph, of a CSI sequence, or one of CR, LF
// and BEL. Returns a description of the first fault, or "" when there is none.
std::string FirstForeignControl(const std::string& bytes);

// Bytes as the sysop's terminal shows them: each CP437 glyph as UTF-8.
std::string Glyphs(const std::string& cp437);
// A file's whole content; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// What is wrong with a sysop's terminal after the door ended: its view's
// status line still on a row, its last row (lastRow) not empty, the cursor
// not visible at that row's start; "" when all is right.
std::string StatusLineLeft(const SysopView& screen, int lastRow);
// Environment entries that preload a library into the program.
std::vector<std::string> Preloaded(const std::string& library);
// Environment entries that run the program's clocks `factor` times as fast
// (libfaketime, which scripts/test.sh installs), so the door's minutes pass
// in seconds; empty when the library is not there.
std::vector<std::string> FastClock(int factor);
// Times needle occurs in haystack.
size_t Occurrences(const std::string& haystack, const std::string& needle);
// Terminal modes equal in every flag and control character.
bool SameModes(const struct termios& a, const struct termios& b);
