// The plumbing every end-to-end run shares: the built program started in a
// scratch directory on chosen descriptors, its end collected, descriptors
// read and written with bounded waits, and pseudo-terminals opened so no run
// started meanwhile from another thread inherits them.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

constexpr size_t kNoLimit = std::numeric_limits<size_t>::max();

// Milliseconds on the monotonic clock.
long long NowMs();
void SetNonBlocking(int fd);

// A pseudo-terminal of rows x cols, both ends close-on-exec, the master
// non-blocking; the slave's modes before anyone changed them in *initial.
bool OpenPty(int* master, int* slave, struct termios* initial, int rows = 25, int cols = 80);

// Reads what fd has now, at most `room` bytes, into out. At its end (EOF, or
// EIO from a master whose slave is gone) fd is closed and set to -1, unless
// keepAtEnd: a test may still read a terminal's modes through it.
void Drain(int& fd, std::string& out, size_t room = kNoLimit, bool keepAtEnd = false);

// Waits up to timeoutMs until one of the open descriptors among fds (at most
// four; -1 and null entries are passed over) can be read or has ended, then
// calls take(fd) for each that can. With none open it only waits.
void PollReadable(std::initializer_list<int*> fds, int timeoutMs,
                  const std::function<void(int*)>& take);

// Writes all of bytes to fd within timeoutMs. Whenever fd takes no more,
// wait() runs: it waits briefly for room and may read meanwhile, so neither
// side blocks the other. Stops early when fd is closed or fails (the far
// side is gone).
void WriteWithin(const int& fd, const std::string& bytes, int timeoutMs,
                 const std::function<void()>& wait);

// The program's process.
struct ProgramProcess {
  pid_t pid = -1;
  bool exited = false;
  int status = -1;  // the exit code, 128 + n when signal n ended it
  int pidFd = -1;   // readable once the program ended; open after WatchEnd()
  // Entries ("NAME=value") put into the program's environment, in place of
  // the tests' own of the same name.
  std::vector<std::string> environment;

  ProgramProcess() = default;
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;
  ~ProgramProcess();

  // Starts the program in dir with words, its standard input, output and
  // error on fds (dup2'd as they are; -1 leaves that one closed), in a
  // session of its own with `controlling` as its controlling terminal when
  // that is not -1.
  void Start(const std::string& dir, const std::vector<std::string>& words, const int fds[3],
             int controlling);
  // The same for another program (an absolute path): a board's or a
  // caller's tools beside the door.
  void StartProgram(const std::string& program, const std::string& dir,
                    const std::vector<std::string>& words, const int fds[3], int controlling);
  // Waits up to timeoutMs for the end and leaves the process a zombie, so
  // what /proc tells of it is still there; true when it ended.
  bool WaitEndUnreaped(int timeoutMs);
  // Opens pidFd, so a poll can wait for the end too.
  void WatchEnd();
  bool Running() const { return pid > 0 && !exited; }
  // Collects the end if it came, or waits for it when block.
  void Reap(bool block);
  void Signal(int sig);
  // Kills a running program and collects its end.
  void Kill();
};

// Pumps (pump(ms) waits up to ms for output and takes it) until done() is
// true or timeoutMs passed, collecting the program's end between pumps;
// after the end one last pump takes what the program left. A pump waits in
// steps of 20 ms, or as long as is left when the process's pidFd is open (the
// pump then polls it too). True if done.
bool PumpUntil(ProgramProcess& process, const std::function<bool()>& done, int timeoutMs,
               const std::function<void(int)>& pump);
