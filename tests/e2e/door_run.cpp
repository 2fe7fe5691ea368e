#include "e2e/door_run.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

long long NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void SetNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  const long long deadline = NowMs() + 5000;
  while (fd >= 0 && done < bytes.size() && NowMs() < deadline) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return;
    }
    struct pollfd p = {fd, POLLOUT, 0};
    poll(&p, 1, 50);
  }
}

// Reads what fd has now into out; closes it (fd = -1) at its end.
bool Drain(int& fd, std::string& out, bool keepAtEnd = false) {
  bool got = false;
  char buf[4096];
  while (fd >= 0) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      got = true;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      break;
    }
    if (!keepAtEnd) {
      close(fd);
      fd = -1;
    }
    break;
  }
  return got;
}

}  // namespace

ScratchDir::ScratchDir() {
  char tmpl[] = "/tmp/vrasko-e2e-XXXXXX";
  if (mkdtemp(tmpl) != nullptr) {
    path_ = tmpl;
  }
}

ScratchDir::~ScratchDir() {
  if (!path_.empty()) {
    const std::string rm = "rm -rf '" + path_ + "'";
    (void)!system(rm.c_str());
  }
}

void ScratchDir::Write(const std::string& name, const std::string& bytes) const {
  const std::string full = path_ + "/" + name;
  for (size_t slash = full.find('/', path_.size() + 1); slash != std::string::npos;
       slash = full.find('/', slash + 1)) {
    mkdir(full.substr(0, slash).c_str(), 0755);
  }
  std::ofstream(full, std::ios::binary) << bytes;
}

void ScratchDir::WriteConfig(const std::vector<std::pair<int, std::string>>& changes) const {
  std::ifstream in(std::string(VRASKO_EXAMPLES) + "/vrasko.cfg", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> lines;
  const std::string all = text.str();
  size_t start = 0;
  while (start < all.size()) {
    const size_t end = all.find("\r\n", start);
    lines.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    start = (end == std::string::npos) ? all.size() : end + 2;
  }
  for (const auto& [number, line] : changes) {
    if (static_cast<int>(lines.size()) < number) {
      lines.resize(static_cast<size_t>(number));
    }
    lines[static_cast<size_t>(number - 1)] = line;
  }
  std::string out;
  for (const std::string& line : lines) {
    out += line + "\r\n";
  }
  Write("vrasko.cfg", out);
}

DoorRun::DoorRun(const ScratchDir& dir, const RunOptions& options) {
  screen_ = std::make_unique<SysopView>(options.cols, options.rows);
  struct winsize size = {};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.cols);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    return;
  }
  tcgetattr(slave_, &initialModes_);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  SetNonBlocking(master_);

  int callerPair[2] = {-1, -1};
  const bool wantsCaller = options.in == Stream::kCaller || options.out == Stream::kCaller ||
                           options.err == Stream::kCaller;
  if (wantsCaller && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, callerPair) == 0) {
    caller_fd_ = callerPair[0];
    SetNonBlocking(caller_fd_);
  }
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  int childFds[3] = {-1, -1, -1};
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
        childFds[i] = (i == 0) ? p[0] : p[1];
        *parentPipes[i] = (i == 0) ? p[1] : p[0];
        if (i != 0) {
          SetNonBlocking(p[0]);
        }
        break;
      }
    }
  }
  std::vector<std::string> words = options.words;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(VRASKO_PROGRAM));
  for (std::string& w : words) {
    argv.push_back(w.data());
  }
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ == 0) {
    setsid();
    if (options.controllingTerminal) {
      ioctl(slave_, TIOCSCTTY, 0);
    }
    for (int i = 0; i < 3; ++i) {
      dup2(childFds[i], i);
    }
    if (chdir(dir.Path().c_str()) != 0) {
      _exit(126);
    }
    execv(VRASKO_PROGRAM, argv.data());
    _exit(127);
  }
  for (int i = 0; i < 3; ++i) {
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
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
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

void DoorRun::CloseStdin() {
  if (stdinPipe_ >= 0) {
    close(stdinPipe_);
    stdinPipe_ = -1;
  }
}

void DoorRun::Signal(int sig) {
  if (pid_ > 0 && !exited_) {
    kill(pid_, sig);
  }
}

void DoorRun::Resize(int rows, int cols) {
  struct winsize size = {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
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
  struct pollfd fds[4];
  int* owners[4];
  nfds_t n = 0;
  for (int* fd : {&master_, &stdoutPipe_, &stderrPipe_, &caller_fd_}) {
    if (*fd >= 0) {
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
    if (owners[i] == &master_) {
      std::string got;
      Drain(master_, got, true);  // the test keeps the terminal to read its mode
      terminal_ += got;
      screen_->Feed(got);
    } else if (owners[i] == &stdoutPipe_) {
      Drain(stdoutPipe_, stdout_);
    } else if (owners[i] == &stderrPipe_) {
      Drain(stderrPipe_, stderr_);
    } else {
      Drain(caller_fd_, caller_, true);
    }
  }
}

void DoorRun::Reap(bool block) {
  if (pid_ <= 0 || exited_) {
    return;
  }
  int status = 0;
  if (waitpid(pid_, &status, block ? 0 : WNOHANG) == pid_) {
    exited_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
}

bool DoorRun::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  const long long deadline = NowMs() + timeoutMs;
  for (;;) {
    if (done()) {
      return true;
    }
    const long long left = deadline - NowMs();
    if (left <= 0) {
      return false;
    }
    if (exited_) {
      Pump(0);  // what the program left behind
      return done();
    }
    Pump(static_cast<int>(left < 20 ? left : 20));
    Reap(false);
  }
}

bool DoorRun::WaitForScreen(const std::string& utf8, int timeoutMs) {
  return WaitUntil([&] { return screen_->Contains(utf8); }, timeoutMs);
}

bool DoorRun::WaitForCaller(const std::string& bytes, int timeoutMs) {
  return WaitUntil([&] { return caller_.find(bytes) != std::string::npos; }, timeoutMs);
}

int DoorRun::WaitExit(int timeoutMs) {
  if (!WaitUntil([&] { return exited_; }, timeoutMs)) {
    kill(pid_, SIGKILL);
    Reap(true);
    return -1;
  }
  // Output still in the pipes and the terminal after the end.
  for (int i = 0; i < 5; ++i) {
    Pump(10);
  }
  return status_;
}

struct termios DoorRun::TerminalModes() const {
  struct termios modes = {};
  tcgetattr(slave_, &modes);
  return modes;
}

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
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    uint32_t cp = more == 3 ? (b & 0x07u) : more == 2 ? (b & 0x0Fu) : more == 1 ? (b & 0x1Fu) : b;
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
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      return "control character " + std::to_string(cp) + " before byte " + std::to_string(i);
    }
  }
  return "";
}
