#include "e2e/caller_run.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

long long NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void SetNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Reads what fd has now; closes it at its end (EOF, or EIO from a master
// whose slave is gone).
void Drain(int& fd, std::string& out) {
  char buf[8192];
  while (fd >= 0) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      return;
    }
    close(fd);
    fd = -1;
  }
}

}  // namespace

CallerRun::CallerRun(const ScratchDir& dir, const std::vector<std::string>& words,
                     CallerLineKind kind) {
  int doorSide = -1;
  if (kind == CallerLineKind::kSocket) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      return;
    }
    line_ = pair[0];
    doorSide = pair[1];
  } else {
    struct winsize size = {};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&line_, &doorSide, nullptr, nullptr, &size) != 0) {
      return;
    }
    fcntl(line_, F_SETFD, FD_CLOEXEC);
    fcntl(doorSide, F_SETFD, FD_CLOEXEC);
    tcgetattr(doorSide, &initialModes_);
  }
  SetNonBlocking(line_);
  int err[2];
  if (pipe2(err, O_CLOEXEC) != 0) {
    return;
  }
  stderr_fd_ = err[0];
  SetNonBlocking(stderr_fd_);

  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(VRASKO_PROGRAM));
  for (std::string& w : copy) {
    argv.push_back(w.data());
  }
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ == 0) {
    setsid();
    if (kind == CallerLineKind::kPty) {
      ioctl(doorSide, TIOCSCTTY, 0);
    }
    dup2(doorSide, 0);
    dup2(doorSide, 1);
    dup2(err[1], 2);
    if (chdir(dir.Path().c_str()) != 0) {
      _exit(126);
    }
    execv(VRASKO_PROGRAM, argv.data());
    _exit(127);
  }
  if (kind == CallerLineKind::kPty) {
    slave_ = doorSide;  // kept to read the line's modes after the program ended
  } else {
    close(doorSide);
  }
  close(err[1]);
}

CallerRun::~CallerRun() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
  for (int fd : {line_, slave_, stderr_fd_}) {
    if (fd >= 0) {
      close(fd);
    }
  }
}

void CallerRun::Send(const std::string& bytes, int timeoutMs) {
  size_t done = 0;
  const long long deadline = NowMs() + timeoutMs;
  while (line_ >= 0 && done < bytes.size() && NowMs() < deadline) {
    const ssize_t n = write(line_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return;  // the door is gone
    }
    struct pollfd p = {line_, POLLOUT | POLLIN, 0};
    poll(&p, 1, 20);
    if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      Drain(line_, caller_);
    }
    Reap(false);
  }
}

void CallerRun::HangUp() {
  if (line_ >= 0) {
    close(line_);
    line_ = -1;
  }
}

void CallerRun::StopSending() {
  if (line_ >= 0) {
    shutdown(line_, SHUT_WR);
  }
}

void CallerRun::Pump(int timeoutMs) {
  struct pollfd fds[2];
  int* owners[2];
  nfds_t n = 0;
  for (int* fd : {&line_, &stderr_fd_}) {
    if (*fd >= 0) {
      fds[n] = {*fd, POLLIN, 0};
      owners[n++] = fd;
    }
  }
  if (n == 0) {
    struct timespec pause = {0, static_cast<long>(timeoutMs) * 1000000L};
    nanosleep(&pause, nullptr);  // nothing left to read: only the exit to wait for
    return;
  }
  if (poll(fds, n, timeoutMs) <= 0) {
    return;
  }
  for (nfds_t i = 0; i < n; ++i) {
    if (fds[i].revents != 0) {
      Drain(*owners[i], owners[i] == &line_ ? caller_ : stderr_);
    }
  }
}

void CallerRun::Reap(bool block) {
  if (pid_ <= 0 || exited_) {
    return;
  }
  int status = 0;
  if (waitpid(pid_, &status, block ? 0 : WNOHANG) == pid_) {
    exited_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
}

bool CallerRun::WaitForCaller(const std::string& bytes, int timeoutMs) {
  const long long deadline = NowMs() + timeoutMs;
  while (caller_.find(bytes) == std::string::npos) {
    const long long left = deadline - NowMs();
    if (left <= 0 || (exited_ && line_ < 0)) {
      return false;
    }
    Pump(static_cast<int>(left < 20 ? left : 20));
    Reap(false);
  }
  return true;
}

int CallerRun::WaitExit(int timeoutMs) {
  const long long deadline = NowMs() + timeoutMs;
  while (!exited_ && NowMs() < deadline) {
    Pump(20);
    Reap(false);
  }
  if (!exited_) {
    kill(pid_, SIGKILL);
    Reap(true);
    return -1;
  }
  // What the program left in the line and the pipe.
  for (int i = 0; i < 5 && (line_ >= 0 || stderr_fd_ >= 0); ++i) {
    Pump(10);
  }
  return status_;
}

struct termios CallerRun::LineModes() const {
  struct termios modes = {};
  tcgetattr(slave_, &modes);
  return modes;
}
