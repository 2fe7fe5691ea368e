// A remote run of the built program as a board starts it: the caller on
// standard input and output (a socket pair, or a pseudo-terminal that is the
// program's controlling terminal), standard error to a pipe or a terminal,
// no sysop terminal. Every wait is bounded; a run that does not end in time is killed.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

#include "e2e/door_run.h"
#include "e2e/program_process.h"

enum class CallerLineKind { kSocket, kPty };
// Where the program's standard error goes: a pipe (a board's log), a
// pseudo-terminal of its own (the board's console), or the caller's line
// itself (a board that hands the door one descriptor for all three).
enum class ErrorStream { kPipe, kTerminal, kCallersLine };

class CallerRun {
 public:
  // environment: entries for the program's environment ("NAME=value").
  // closed: standard descriptors the board leaves closed.
  CallerRun(const ScratchDir& dir, const std::vector<std::string>& words, CallerLineKind kind,
            ErrorStream err = ErrorStream::kPipe, const std::vector<std::string>& environment = {},
            const std::vector<int>& closed = {});
  ~CallerRun();
  CallerRun(const CallerRun&) = delete;
  CallerRun& operator=(const CallerRun&) = delete;

  // Bytes from the caller, reading the door's output meanwhile so neither
  // side can block the other; stops early when the line is gone.
  void Send(const std::string& bytes, int timeoutMs = 10000);
  // The caller's side goes away: the socket is closed, or the board closes
  // the pseudo-terminal's master (the program gets SIGHUP, then end of file).
  void HangUp();
  // The caller sends no more (end of file for the door) but goes on reading.
  void StopSending();

  // Collects output until the caller has received bytes, or the time passed.
  bool WaitForCaller(const std::string& bytes, int timeoutMs = 5000);
  // The exit code; -1 when the program did not end in time (it is killed).
  int WaitExit(int timeoutMs = 5000);
  // The signals the ended program ignored (the SigIgn mask of /proc, bit
  // n-1 for signal n), read before its end is collected; 0 when it did not
  // end in time. WaitExit then gives its code.
  unsigned long long IgnoredAtEnd(int timeoutMs = 5000);
  // Writes bytes to the line again and again until the program ended or the
  // time passed, reading what it sends meanwhile.
  void FloodUntilEnd(const std::string& bytes, int timeoutMs = 5000);

  const std::string& CallerBytes() const { return caller_; }
  const std::string& StderrBytes() const { return stderr_; }
  // The pseudo-terminal's modes now and before the program started.
  struct termios LineModes() const;
  const struct termios& InitialModes() const { return initialModes_; }

 private:
  void Pump(int timeoutMs);

  ProgramProcess process_;
  int line_ = -1;  // the caller's end: socket or pseudo-terminal master
  int slave_ = -1;
  int stderr_fd_ = -1;
  std::string caller_;
  std::string stderr_;
  struct termios initialModes_ = {};
};
