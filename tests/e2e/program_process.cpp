/*
 * Runs a program as a child process and moves bytes to and from it without waiting past a
 * deadline. A ProgramProcess goes from not started to running to exited, the last step taken only
 * by Reap; signals are sent only while it runs, so a collected pid, which the system may give to
 * another process, is never hit. PumpUntil ties the parts together: it alternates the caller's
 * pump with Reap until a condition holds.
 */
#include "e2e/program_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

long long NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void SetNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

bool OpenPty(int* master, int* slave, struct termios* initial, int rows, int cols) {
  *master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (*master < 0 || grantpt(*master) != 0 || unlockpt(*master) != 0) {
    return false;
  }
  // ptsname_r fills a buffer of the caller's, where ptsname shares a static one between threads.
  char name[128];
  if (ptsname_r(*master, name, sizeof name) != 0) {
    return false;
  }
  *slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (*slave < 0) {
    return false;
  }
  struct winsize size = {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ioctl(*master, TIOCSWINSZ, &size);
  tcgetattr(*slave, initial);
  SetNonBlocking(*master);
  return true;
}

// Reads until nothing is left, so fd has to be non-blocking, or the last read would wait for more.
// With room 10000 the reads ask for 8192 and then at most 1808 bytes.
void Drain(int& fd, std::string& out, size_t room, bool keepAtEnd) {
  char buf[8192];
  while (fd >= 0 && room > 0) {
    const ssize_t n = read(fd, buf, room < sizeof buf ? room : sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      room -= static_cast<size_t>(n);
      continue;
    }
    // Nothing more for now, or interrupted: fd stays open and a later call takes the rest.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      return;
    }
    if (!keepAtEnd) {
      close(fd);
      fd = -1;
    }
    return;
  }
}

void PollReadable(std::initializer_list<int*> fds, int timeoutMs,
                  const std::function<void(int*)>& take) {
  struct pollfd polled[4];
  int* owners[4];
  nfds_t n = 0;
  for (int* fd : fds) {
    if (fd != nullptr && *fd >= 0 && n < 4) {
      polled[n] = {*fd, POLLIN, 0};
      // The address is kept, not the number, so that take can close the descriptor and set the
      // owner's variable to -1, as Drain does.
      owners[n++] = fd;
    }
  }
  if (poll(polled, n, timeoutMs) <= 0) {
    return;
  }
  for (nfds_t i = 0; i < n; ++i) {
    // Hang-ups and errors are reported without being asked for in events; they count too, so take
    // gets to see the end.
    if (polled[i].revents != 0) {
      take(owners[i]);
    }
  }
}

// fd is a reference because wait() may find the end and set it to -1, which the loop then sees. A
// partial write only moves done forward.
void WriteWithin(const int& fd, const std::string& bytes, int timeoutMs,
                 const std::function<void()>& wait) {
  size_t done = 0;
  const long long deadline = NowMs() + timeoutMs;
  while (fd >= 0 && done < bytes.size() && NowMs() < deadline) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return;
    }
    wait();
  }
}

ProgramProcess::~ProgramProcess() {
  Kill();
  if (pidFd >= 0) {
    close(pidFd);
  }
}

void ProgramProcess::Start(const std::string& dir, const std::vector<std::string>& words,
                           const int fds[3], int controlling) {
  StartProgram(VRASKO_PROGRAM, dir, words, fds, controlling);
}

void ProgramProcess::StartProgram(const std::string& program, const std::string& dir,
                                  const std::vector<std::string>& words, const int fds[3],
                                  int controlling) {
  std::string path = program;
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  argv.push_back(path.data());
  for (std::string& w : copy) {
    argv.push_back(w.data());
  }
  argv.push_back(nullptr);
  // An entry given here stands in for the tests' own of that name.
  auto given = [this](const char* entry) {
    for (const std::string& e : environment) {
      // The name is compared with its '=': "HOME=/x" gives 5 characters, so it replaces HOME but
      // not HOMEDIR. Each entry needs an '=', as without one name is 0 and every inherited entry
      // would match.
      const size_t name = e.find('=') + 1;
      if (std::string(entry).compare(0, name, e, 0, name) == 0) {
        return true;
      }
    }
    return false;
  };
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!given(*e)) {
      envp.push_back(*e);
    }
  }
  for (std::string& e : environment) {
    envp.push_back(e.data());
  }
  envp.push_back(nullptr);

  // The argument and environment arrays are complete before the fork, since in a child of a
  // threaded process an allocation could wait forever for a lock another thread held.
  pid = fork();
  if (pid == 0) {
    // Only a session leader without a terminal can take a controlling one, so this comes before
    // TIOCSCTTY.
    setsid();
    if (controlling >= 0) {
      ioctl(controlling, TIOCSCTTY, 0);
    }
    for (int i = 0; i < 3; ++i) {
      if (fds[i] >= 0) {
        dup2(fds[i], i);
      }
    }
    // Closing waits until all copies are made: a source descriptor may itself be numbered 0 to 2.
    for (int i = 0; i < 3; ++i) {
      if (fds[i] < 0) {
        close(i);
      }
    }
    if (chdir(dir.c_str()) != 0) {
      // _exit skips the exit handlers and stream buffers copied from the parent. The parent sees
      // 126 for a directory that could not be entered and 127 for a program that could not be
      // started.
      _exit(126);
    }
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
  }
}

bool ProgramProcess::WaitEndUnreaped(int timeoutMs) {
  const long long deadline = NowMs() + timeoutMs;
  while (Running()) {
    siginfo_t info = {};
    // WNOWAIT leaves the end to be collected by Reap. With WNOHANG the call also returns 0 when
    // nothing has ended, so si_pid, zeroed beforehand, tells the two apart.
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | WNOHANG) == 0 &&
        info.si_pid == pid) {
      return true;
    }
    if (NowMs() >= deadline) {
      return false;
    }
    poll(nullptr, 0, 5);
  }
  return false;
}

void ProgramProcess::WatchEnd() {
  if (pid > 0 && pidFd < 0) {
    // If the call fails, pidFd stays -1 and PumpUntil looks for the end in short steps instead.
    pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  }
}

void ProgramProcess::Reap(bool block) {
  if (!Running()) {
    return;
  }
  int got = 0;
  if (waitpid(pid, &got, block ? 0 : WNOHANG) == pid) {
    exited = true;
    // A program killed by SIGKILL (9) gives 137, the same as one that exits with 137 by itself.
    status = WIFEXITED(got) ? WEXITSTATUS(got) : 128 + WTERMSIG(got);
    // The descriptor stays readable after the end, so leaving it open would make later polls
    // return at once.
    if (pidFd >= 0) {
      close(pidFd);
      pidFd = -1;
    }
  }
}

void ProgramProcess::Signal(int sig) {
  if (Running()) {
    kill(pid, sig);
  }
}

void ProgramProcess::Kill() {
  if (Running()) {
    kill(pid, SIGKILL);
    // SIGKILL cannot be caught or ignored, so the blocking wait is for an end already on its way.
    Reap(true);
  }
}

bool PumpUntil(ProgramProcess& process, const std::function<bool()>& done, int timeoutMs,
               const std::function<void(int)>& pump) {
  const long long deadline = NowMs() + timeoutMs;
  for (;;) {
    // Asked before the deadline is looked at, so a condition that already holds succeeds even with
    // a timeout of 0.
    if (done()) {
      return true;
    }
    const long long left = deadline - NowMs();
    if (left <= 0 || process.pid <= 0) {
      return false;
    }
    if (process.exited) {
      pump(0);  // what the program left behind
      return done();
    }
    // Without the process's own descriptor its end is looked for in steps.
    const long long step = process.pidFd >= 0 ? left : 20;
    // With 50 ms left and no pidFd the pumps get at most 20, 20 and 10 ms.
    pump(static_cast<int>(left < step ? left : step));
    process.Reap(false);
  }
}
