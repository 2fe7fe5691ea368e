/*
 * Plays the board and the caller for one run: the constructor makes the line and the error stream,
 * hands the program its ends and keeps the others. No thread reads in the background, so caller_
 * and stderr_ grow only while a method such as Send, Pump or FloodUntilEnd is running. The waits
 * alternate Pump, which gathers bytes, with process_.Reap, after which they look at
 * process_.exited.
 */
#include "e2e/caller_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

CallerRun::CallerRun(const ScratchDir& dir, const std::vector<std::string>& words,
                     CallerLineKind kind, ErrorStream errKind,
                     const std::vector<std::string>& environment, const std::vector<int>& closed) {
  int doorSide = -1;
  if (kind == CallerLineKind::kSocket) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      return;
    }
    line_ = pair[0];
    doorSide = pair[1];
  } else if (!OpenPty(&line_, &doorSide, &initialModes_)) {
    return;
  }
  SetNonBlocking(line_);
  int err[2] = {-1, doorSide};  // on the caller's line there is nothing else to read
  if (errKind == ErrorStream::kTerminal) {
    struct termios initial;
    if (!OpenPty(&err[0], &err[1], &initial)) {
      return;
    }
  } else if (errKind == ErrorStream::kPipe && pipe2(err, O_CLOEXEC) != 0) {
    return;
  }
  stderr_fd_ = err[0];
  if (stderr_fd_ >= 0) {
    SetNonBlocking(stderr_fd_);
  }

  // Entries of closed index this array directly, so each has to be 0, 1 or 2.
  int fds[3] = {doorSide, doorSide, err[1]};
  for (int fd : closed) {
    fds[fd] = -1;
  }
  process_.environment = environment;
  process_.Start(dir.Path(), words, fds, kind == CallerLineKind::kPty ? doorSide : -1);
  if (kind == CallerLineKind::kPty) {
    slave_ = doorSide;  // kept to read the line's modes after the program ended
  } else {
    // A copy left open here would keep line_ from seeing end of file once the program is gone.
    close(doorSide);
  }
  // With the errors on the caller's line err[1] is doorSide itself, already closed above or kept
  // as slave_.
  if (err[1] != doorSide) {
    close(err[1]);
  }
}

CallerRun::~CallerRun() {
  process_.Kill();
  for (int fd : {line_, slave_, stderr_fd_}) {
    if (fd >= 0) {
      close(fd);
    }
  }
}

void CallerRun::Send(const std::string& bytes, int timeoutMs) {
  WriteWithin(line_, bytes, timeoutMs, [this] {
    struct pollfd p = {line_, POLLOUT | POLLIN, 0};
    poll(&p, 1, 20);
    if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      Drain(line_, caller_);
    }
    process_.Reap(false);
  });
}

void CallerRun::HangUp() {
  if (line_ >= 0) {
    close(line_);
    line_ = -1;
  }
}

void CallerRun::StopSending() {
  if (line_ >= 0) {
    // shutdown works on sockets alone, so this needs a kSocket line.
    shutdown(line_, SHUT_WR);
  }
}

void CallerRun::Pump(int timeoutMs) {
  // With both closed this only waits: the exit is all that is left.
  PollReadable({&line_, &stderr_fd_}, timeoutMs,
               [this](int* fd) { Drain(*fd, fd == &line_ ? caller_ : stderr_); });
}

bool CallerRun::WaitForCaller(const std::string& bytes, int timeoutMs) {
  const long long deadline = NowMs() + timeoutMs;
  while (caller_.find(bytes) == std::string::npos) {
    const long long left = deadline - NowMs();
    // The exit alone does not end the wait: while the line is open, bytes written before the end
    // may still be unread.
    if (left <= 0 || (process_.exited && line_ < 0)) {
      return false;
    }
    Pump(static_cast<int>(left < 20 ? left : 20));
    process_.Reap(false);
  }
  return true;
}

int CallerRun::WaitExit(int timeoutMs) {
  const long long deadline = NowMs() + timeoutMs;
  while (!process_.exited && NowMs() < deadline) {
    Pump(20);
    process_.Reap(false);
  }
  if (!process_.exited) {
    process_.Kill();
    return -1;
  }
  // What the program left in the line and the pipe.
  for (int i = 0; i < 5 && (line_ >= 0 || stderr_fd_ >= 0); ++i) {
    Pump(10);
  }
  return process_.status;
}

unsigned long long CallerRun::IgnoredAtEnd(int timeoutMs) {
  if (!process_.WaitEndUnreaped(timeoutMs)) {
    return 0;
  }
  // An ended process keeps its /proc entry only until it is reaped, hence the wait above that
  // leaves it unreaped.
  const std::string status = ReadFile("/proc/" + std::to_string(process_.pid) + "/status");
  const size_t at = status.find("SigIgn:");
  // Skips the seven characters of the label; stoull passes over the tab. A mask of
  // 0000000000001000 has bit 12 set, which is signal 13, SIGPIPE.
  return at == std::string::npos ? 0 : std::stoull(status.substr(at + 7), nullptr, 16);
}

void CallerRun::FloodUntilEnd(const std::string& bytes, int timeoutMs) {
  const long long deadline = NowMs() + timeoutMs;
  while (line_ >= 0 && NowMs() < deadline) {
    // With WNOHANG waitid also returns 0 when nothing has ended, and si_pid then stays 0 from this
    // clearing. WNOWAIT leaves the exit status for WaitExit to collect.
    siginfo_t info = {};
    if (waitid(P_PID, static_cast<id_t>(process_.pid), &info, WEXITED | WNOWAIT | WNOHANG) == 0 &&
        info.si_pid == process_.pid) {
      return;
    }
    (void)!write(line_, bytes.data(), bytes.size());
    struct pollfd p = {line_, POLLIN | POLLOUT, 0};
    poll(&p, 1, 1);
    Drain(line_, caller_, kNoLimit, true);
  }
}

// Needs a kPty run; on a socket line slave_ is -1 and the modes come back all zero.
struct termios CallerRun::LineModes() const {
  struct termios modes = {};
  tcgetattr(slave_, &modes);
  return modes;
}
