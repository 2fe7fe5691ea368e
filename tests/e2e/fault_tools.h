// Tools for the fault tests of the built program: a remote run whose caller
// reads exactly as far as the test says, or stops reading, with a small
// socket buffer so the door cannot run far ahead of the caller; a sysop's
// terminal beside it; a pool that runs independent runs a few at a time;
// and a check of what reaches the sysop's terminal.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e/caller_run.h"
#include "e2e/door_run.h"
#include "e2e/program_process.h"
#include "e2e/sysop_view.h"

struct LineRunOptions {
  std::vector<std::string> words;
  CallerLineKind line = CallerLineKind::kSocket;
  // A pseudo-terminal as the program's controlling terminal: the sysop's
  // (drawn on only with /S among the words). A pseudo-terminal line is then
  // not the controlling terminal; without it, it is.
  bool sysopTerminal = false;
  // File status flags the test sets on the door's end of a socket line
  // (O_NONBLOCK, O_APPEND ...) before the start; LineFlags reads them after
  // (the test keeps a copy of that end for it).
  int socketFlags = 0;
  // Entries for the program's environment ("NAME=value").
  std::vector<std::string> environment;
  // SO_SNDBUF of the door's end of a socket line, so the door waits for the
  // caller to read; 0 keeps the system's default.
  int sendBuffer = 0;
  // Started by hand at a console: standard input and output are the sysop's
  // pseudo-terminal (also the controlling terminal), and there is no line.
  bool atConsole = false;
};

// The smallest send buffer the system grants: a few kilobytes in flight.
constexpr int kTinySendBuffer = 1;

class LineRun {
 public:
  LineRun(const ScratchDir& dir, const LineRunOptions& options);
  ~LineRun();
  LineRun(const LineRun&) = delete;
  LineRun& operator=(const LineRun&) = delete;

  bool Started() const { return process_.pid > 0; }
  // The caller reads until it holds `total` bytes in all, and no further
  // until another wait; false when they did not come in time.
  bool ReadCaller(size_t total, int timeoutMs = 5000);
  // The caller reads everything until bytes arrived; false when they did not.
  bool WaitForCaller(const std::string& bytes, int timeoutMs = 5000);
  // The caller stops reading. Returns once the line is full (what the door
  // sent stays unread and nothing more comes for quietMs); false when it did
  // not fill within timeoutMs.
  bool StopReadingUntilFull(int quietMs, int timeoutMs);
  void SendCaller(const std::string& bytes);
  // The caller's side goes away: the socket closed, the pseudo-terminal's
  // master closed (the program gets SIGHUP).
  void HangUp();
  void Signal(int sig);

  void TypeSysop(const std::string& bytes);
  // The sysop's terminal changes its size (the program gets SIGWINCH).
  void ResizeSysop(int rows, int cols);
  bool WaitForSysop(const std::string& utf8, int timeoutMs = 5000);
  // Bytes written to the sysop's terminal after its first `from` bytes.
  bool WaitForSysopBytes(const std::string& bytes, size_t from, int timeoutMs = 5000);
  // Waits up to timeoutMs for the end, the caller reading only as far as
  // told; true when the program ended (WaitExit then gives its code).
  bool Ended(int timeoutMs);

  // The exit code once the program ended (128 + n for signal n); -1 when it
  // did not end in time, and it is killed. The caller reads meanwhile unless
  // it stopped reading.
  int WaitExit(int timeoutMs = 5000);

  const std::string& CallerBytes() const { return caller_; }
  const std::string& StderrBytes() const { return stderr_; }
  const std::string& SysopBytes() const { return sysop_; }
  const SysopView& Sysop() const { return *view_; }
  // Modes of the sysop's terminal or of a pseudo-terminal line, now and
  // before the program started.
  struct termios SysopModes() const;
  const struct termios& SysopInitialModes() const { return sysopInitial_; }
  struct termios LineModes() const;
  const struct termios& LineInitialModes() const { return lineInitial_; }
  // The file status flags of the door's end of the line (its open file
  // description), now and before the start.
  int LineFlags() const;
  int LineInitialFlags() const { return lineInitialFlags_; }

 private:
  void Pump(int timeoutMs);
  bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

  ProgramProcess process_;
  int line_ = -1;       // the caller's end: socket or pseudo-terminal master
  int lineSlave_ = -1;  // a pseudo-terminal line's slave, kept to read its modes
  int doorSide_ = -1;   // the door's end of the line, kept to read its flags
  int lineInitialFlags_ = -1;
  int sysopMaster_ = -1;
  int sysopSlave_ = -1;
  int errFd_ = -1;
  size_t readLimit_;
  bool stopped_ = false;
  std::string caller_;
  std::string stderr_;
  std::string sysop_;
  std::unique_ptr<SysopView> view_;
  struct termios sysopInitial_ = {};
  struct termios lineInitial_ = {};
};

// Runs job(0) .. job(count - 1), at most `workers` at a time, each on its own
// thread; returns when all are done.
void RunPool(size_t count, int workers, const std::function<void(size_t)>& job);

// The first fault in what the program wrote to the sysop's terminal: a
// control byte or sequence that is not one of the program's own drawing
// (FirstForeignControl), or a CSI sequence other than those it emits:
// CUP, SGR, ED, EL (the status line erased at the end) and showing or hiding
// the cursor. "" when there is none.
std::string TerminalFault(const std::string& bytes);
