#include "e2e/fault_tools.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <limits>
#include <thread>

#include "platform/host/cp437.h"

namespace {

constexpr size_t kNoLimit = std::numeric_limits<size_t>::max();

long long NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void SetNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// A pseudo-terminal whose descriptors no other run started meanwhile from
// another thread can inherit.
bool OpenPty(int* master, int* slave, struct termios* initial) {
  *master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (*master < 0 || grantpt(*master) != 0 || unlockpt(*master) != 0) {
    return false;
  }
  char name[128];
  if (ptsname_r(*master, name, sizeof name) != 0) {
    return false;
  }
  *slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (*slave < 0) {
    return false;
  }
  struct winsize size = {};
  size.ws_row = 25;
  size.ws_col = 80;
  ioctl(*master, TIOCSWINSZ, &size);
  tcgetattr(*slave, initial);
  SetNonBlocking(*master);
  return true;
}

// Reads what fd has now, at most `room` bytes; closes it at its end (EOF, or
// EIO from a master whose slave is gone).
void Drain(int& fd, std::string& out, size_t room = kNoLimit) {
  char buf[8192];
  while (fd >= 0 && room > 0) {
    const ssize_t n = read(fd, buf, room < sizeof buf ? room : sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      room -= static_cast<size_t>(n);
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

LineRun::LineRun(const ScratchDir& dir, const LineRunOptions& options) : readLimit_(kNoLimit) {
  view_ = std::make_unique<SysopView>(80, 25);
  int doorSide = -1;
  if (options.atConsole) {
    if (!OpenPty(&sysopMaster_, &sysopSlave_, &sysopInitial_)) {
      return;
    }
    doorSide = sysopSlave_;
  } else if (options.line == CallerLineKind::kSocket) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      return;
    }
    line_ = pair[0];
    doorSide = pair[1];
    if (options.sendBuffer > 0) {
      setsockopt(doorSide, SOL_SOCKET, SO_SNDBUF, &options.sendBuffer, sizeof options.sendBuffer);
    }
    SetNonBlocking(line_);
    if (options.sysopTerminal && !OpenPty(&sysopMaster_, &sysopSlave_, &sysopInitial_)) {
      return;
    }
  } else if (!OpenPty(&line_, &lineSlave_, &lineInitial_)) {
    return;
  } else {
    doorSide = lineSlave_;
  }
  int err[2];
  if (pipe2(err, O_CLOEXEC) != 0) {
    return;
  }
  errFd_ = err[0];
  SetNonBlocking(errFd_);

  std::vector<std::string> copy = options.words;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(VRASKO_PROGRAM));
  for (std::string& w : copy) {
    argv.push_back(w.data());
  }
  argv.push_back(nullptr);
  const int controlling =
      (options.line == CallerLineKind::kPty && !options.atConsole) ? lineSlave_ : sysopSlave_;

  pid_ = fork();
  if (pid_ == 0) {
    setsid();
    if (controlling >= 0) {
      ioctl(controlling, TIOCSCTTY, 0);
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
  if (doorSide != lineSlave_ && doorSide != sysopSlave_) {
    close(doorSide);
  }
  close(err[1]);
  if (pid_ > 0) {
    pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  }
}

LineRun::~LineRun() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
  for (int fd : {line_, lineSlave_, sysopMaster_, sysopSlave_, errFd_, pidFd_}) {
    if (fd >= 0) {
      close(fd);
    }
  }
}

void LineRun::Pump(int timeoutMs) {
  struct pollfd fds[4];
  int* owners[4];
  nfds_t n = 0;
  const bool reading = line_ >= 0 && caller_.size() < readLimit_;
  for (int* fd : {reading ? &line_ : nullptr, &errFd_, &sysopMaster_, &pidFd_}) {
    if (fd != nullptr && *fd >= 0) {
      fds[n] = {*fd, POLLIN, 0};
      owners[n++] = fd;
    }
  }
  if (poll(fds, n, timeoutMs) <= 0) {
    return;
  }
  for (nfds_t i = 0; i < n; ++i) {
    if (fds[i].revents == 0) {
      continue;
    }
    if (owners[i] == &line_) {
      Drain(line_, caller_, readLimit_ - caller_.size());
    } else if (owners[i] == &errFd_) {
      Drain(errFd_, stderr_);
    } else if (owners[i] == &sysopMaster_) {
      std::string got;
      Drain(sysopMaster_, got);
      sysop_ += got;
      view_->Feed(got);
    }
  }
}

void LineRun::Reap(bool block) {
  if (pid_ <= 0 || exited_) {
    return;
  }
  int status = 0;
  if (waitpid(pid_, &status, block ? 0 : WNOHANG) == pid_) {
    exited_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (pidFd_ >= 0) {
      close(pidFd_);
      pidFd_ = -1;
    }
  }
}

bool LineRun::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  const long long deadline = NowMs() + timeoutMs;
  for (;;) {
    if (done()) {
      return true;
    }
    const long long left = deadline - NowMs();
    if (left <= 0 || pid_ <= 0) {
      return false;
    }
    if (exited_) {
      Pump(0);  // what the program left behind
      return done();
    }
    // Without the process's own descriptor its end is looked for in steps.
    const long long step = pidFd_ >= 0 ? left : 20;
    Pump(static_cast<int>(left < step ? left : step));
    Reap(false);
  }
}

bool LineRun::ReadCaller(size_t total, int timeoutMs) {
  readLimit_ = total;
  return WaitUntil([&] { return caller_.size() >= total; }, timeoutMs);
}

bool LineRun::WaitForCaller(const std::string& bytes, int timeoutMs) {
  readLimit_ = kNoLimit;
  return WaitUntil([&] { return caller_.find(bytes) != std::string::npos; }, timeoutMs);
}

bool LineRun::StopReadingUntilFull(int quietMs, int timeoutMs) {
  stopped_ = true;
  readLimit_ = caller_.size();
  int queued = -1;
  long long since = NowMs();
  const long long deadline = since + timeoutMs;
  while (NowMs() < deadline && !exited_ && line_ >= 0) {
    int now = 0;
    ioctl(line_, FIONREAD, &now);
    if (now != queued) {
      queued = now;
      since = NowMs();
    } else if (queued > 0 && NowMs() - since >= quietMs) {
      return true;
    }
    // Nothing to wait for but the quiet itself: looked at in short steps.
    Pump(10);
    Reap(false);
  }
  return false;
}

void LineRun::SendCaller(const std::string& bytes) {
  size_t done = 0;
  const long long deadline = NowMs() + 5000;
  while (line_ >= 0 && done < bytes.size() && NowMs() < deadline) {
    const ssize_t n = write(line_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return;
    }
    Pump(10);
  }
}

void LineRun::HangUp() {
  if (line_ >= 0) {
    close(line_);
    line_ = -1;
  }
}

void LineRun::Signal(int sig) {
  if (pid_ > 0 && !exited_) {
    kill(pid_, sig);
  }
}

void LineRun::TypeSysop(const std::string& bytes) {
  if (sysopMaster_ >= 0) {
    (void)!write(sysopMaster_, bytes.data(), bytes.size());
  }
}

bool LineRun::WaitForSysop(const std::string& utf8, int timeoutMs) {
  return WaitUntil([&] { return view_->Contains(utf8); }, timeoutMs);
}

int LineRun::WaitExit(int timeoutMs) {
  if (!stopped_) {
    readLimit_ = kNoLimit;
  }
  const bool ended = WaitUntil([&] { return exited_; }, timeoutMs);
  if (!ended) {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Reap(true);
    }
    return -1;
  }
  // What the door left in the line, the pipe and the terminal.
  readLimit_ = kNoLimit;
  for (int i = 0; i < 20; ++i) {
    const size_t before = caller_.size() + stderr_.size() + sysop_.size();
    Pump(0);
    if (caller_.size() + stderr_.size() + sysop_.size() == before) {
      break;
    }
  }
  return status_;
}

struct termios LineRun::SysopModes() const {
  struct termios modes = {};
  tcgetattr(sysopSlave_, &modes);
  return modes;
}

struct termios LineRun::LineModes() const {
  struct termios modes = {};
  tcgetattr(lineSlave_, &modes);
  return modes;
}

void RunPool(size_t count, int workers, const std::function<void(size_t)>& job) {
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      for (size_t i = next++; i < count; i = next++) {
        job(i);
      }
    });
  }
  for (std::thread& t : threads) {
    t.join();
  }
}

std::string DosLines(int lines, const std::vector<std::pair<int, std::string>>& set) {
  std::vector<std::string> text(static_cast<size_t>(lines));
  for (const auto& [number, line] : set) {
    text[static_cast<size_t>(number - 1)] = line;
  }
  std::string out;
  for (const std::string& line : text) {
    out += line + "\r\n";
  }
  return out;
}

std::string CallerDoorSys() {
  return DosLines(20, {{1, "COM1:"}, {5, "19200"}, {10, "Joe Caller"}, {19, "45"}, {20, "GR"}});
}

std::string Glyphs(const std::string& cp437) {
  std::string out;
  char glyph[4];
  for (char c : cp437) {
    out.append(glyph, Cp437ToUtf8(static_cast<uint8_t>(c), glyph));
  }
  return out;
}

std::string TerminalFault(const std::string& bytes) {
  const std::string foreign = FirstForeignControl(bytes);
  if (!foreign.empty()) {
    return foreign;
  }
  for (size_t at = bytes.find('\x1b'); at != std::string::npos; at = bytes.find('\x1b', at + 1)) {
    if (bytes.compare(at, 6, "\x1b[?25h") == 0 || bytes.compare(at, 6, "\x1b[?25l") == 0) {
      continue;
    }
    size_t end = at + 2;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) {
      ++end;
    }
    if (end >= bytes.size() || (bytes[end] != 'H' && bytes[end] != 'm' && bytes[end] != 'J')) {
      return "a sequence not of the program's own at byte " + std::to_string(at) + ": " +
             bytes.substr(at + 1, end + 1 - at);
    }
  }
  return "";
}

size_t Occurrences(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

bool SameModes(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}
