/*
 * Runs the program against a caller who can stop reading, hang up or flood back, with an optional
 * sysop's terminal beside the line. Control turns on readLimit_, the total number of caller bytes
 * the test is willing to take: ReadCaller and StopReadingUntilFull set it, WaitForCaller and
 * WaitExit lift it, and Pump obeys it while still collecting errors and sysop output. Two helpers
 * stand apart from the run: a small thread pool and a strict check of terminal output.
 */
#include "e2e/fault_tools.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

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
      // Set on the program's end, where it bounds how much the program can write before a caller
      // who does not read makes it wait.
      setsockopt(doorSide, SOL_SOCKET, SO_SNDBUF, &options.sendBuffer, sizeof options.sendBuffer);
    }
    if (options.socketFlags != 0) {
      // These flags belong to the open socket, not to one descriptor, so the program inherits
      // them, and a change it makes shows up in LineFlags.
      fcntl(doorSide, F_SETFL, fcntl(doorSide, F_GETFL) | options.socketFlags);
    }
    SetNonBlocking(line_);
  } else if (!OpenPty(&line_, &lineSlave_, &lineInitial_)) {
    return;
  } else {
    doorSide = lineSlave_;
  }
  if (!options.atConsole && options.sysopTerminal &&
      !OpenPty(&sysopMaster_, &sysopSlave_, &sysopInitial_)) {
    return;
  }
  // Read before the start, so that it holds the flags as the program found them.
  lineInitialFlags_ = fcntl(doorSide, F_GETFL);
  int err[2];
  if (pipe2(err, O_CLOEXEC) != 0) {
    return;
  }
  errFd_ = err[0];
  SetNonBlocking(errFd_);

  // A pseudo-terminal line becomes the controlling terminal only when there is no sysop's
  // terminal. A socket line without one passes -1, the initial sysopSlave_.
  const int controlling =
      (options.line == CallerLineKind::kPty && !options.atConsole && !options.sysopTerminal)
          ? lineSlave_
          : sysopSlave_;
  const int fds[3] = {doorSide, doorSide, err[1]};
  process_.environment = options.environment;
  process_.Start(dir.Path(), options.words, fds, controlling);
  process_.WatchEnd();
  if (doorSide != lineSlave_ && doorSide != sysopSlave_) {
    // While this copy is open line_ gets no end of file when the program ends, so the end has to
    // be noticed through the process.
    if (options.socketFlags != 0) {
      doorSide_ = doorSide;  // kept only to read its flags
    } else {
      close(doorSide);
    }
  }
  close(err[1]);
}

LineRun::~LineRun() {
  process_.Kill();
  for (int fd : {line_, lineSlave_, doorSide_, sysopMaster_, sysopSlave_, errFd_}) {
    if (fd >= 0) {
      close(fd);
    }
  }
}

// Past the limit the line is left out of the poll and its bytes stay in the kernel, which makes
// the program's writes back up. pidFd has no branch below: it is listed so that its becoming
// readable ends the wait.
void LineRun::Pump(int timeoutMs) {
  const bool reading = line_ >= 0 && caller_.size() < readLimit_;
  PollReadable({reading ? &line_ : nullptr, &errFd_, &sysopMaster_, &process_.pidFd}, timeoutMs,
               [this](int* fd) {
                 if (fd == &line_) {
                   // The line is polled only while caller_ is shorter than the limit, so this
                   // unsigned difference cannot wrap.
                   Drain(line_, caller_, readLimit_ - caller_.size());
                 } else if (fd == &errFd_) {
                   Drain(errFd_, stderr_);
                 } else if (fd == &sysopMaster_) {
                   std::string got;
                   Drain(sysopMaster_, got);
                   sysop_ += got;
                   view_->Feed(got);
                 }
               });
}

bool LineRun::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  return PumpUntil(process_, done, timeoutMs, [this](int ms) { Pump(ms); });
}

// total counts from the start of the run: with 100 bytes already received, 150 asks for 50 more.
// The limit stays in force afterwards.
bool LineRun::ReadCaller(size_t total, int timeoutMs) {
  readLimit_ = total;
  return WaitUntil([&] { return caller_.size() >= total; }, timeoutMs);
}

bool LineRun::WaitForCaller(const std::string& bytes, int timeoutMs) {
  readLimit_ = kNoLimit;
  return WaitUntil([&] { return caller_.find(bytes) != std::string::npos; }, timeoutMs);
}

// Takes the line as full when the count of unread bytes is above 0 and has not changed for
// quietMs. If it goes 4096, 8192 and then stays, the answer is true quietMs after 8192 was first
// seen. Starting queued at -1 makes the first look count as a change.
bool LineRun::StopReadingUntilFull(int quietMs, int timeoutMs) {
  stopped_ = true;
  readLimit_ = caller_.size();
  int queued = -1;
  long long since = NowMs();
  const long long deadline = since + timeoutMs;
  while (NowMs() < deadline && !process_.exited && line_ >= 0) {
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
    process_.Reap(false);
  }
  return false;
}

void LineRun::SendCaller(const std::string& bytes) {
  // Reads within readLimit_ while waiting, so a program busy writing can get on to its input,
  // unless the test has stopped reading.
  WriteWithin(line_, bytes, 5000, [this] { Pump(10); });
}

void LineRun::HangUp() {
  if (line_ >= 0) {
    close(line_);
    line_ = -1;
  }
}

void LineRun::Signal(int sig) {
  process_.Signal(sig);
}

void LineRun::TypeSysop(const std::string& bytes) {
  if (sysopMaster_ >= 0) {
    (void)!write(sysopMaster_, bytes.data(), bytes.size());
  }
}

void LineRun::ResizeSysop(int rows, int cols) {
  struct winsize size = {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ioctl(sysopMaster_, TIOCSWINSZ, &size);
}

bool LineRun::WaitForSysop(const std::string& utf8, int timeoutMs) {
  return WaitUntil([&] { return view_->Contains(utf8); }, timeoutMs);
}

// from is an offset into sysop_; the size noted before an action leaves out older matches.
bool LineRun::WaitForSysopBytes(const std::string& bytes, size_t from, int timeoutMs) {
  return WaitUntil([&] { return sysop_.find(bytes, from) != std::string::npos; }, timeoutMs);
}

// Unlike WaitExit this neither lifts the read limit nor kills the program, so it can tell whether
// the program ends by itself while the caller is not reading.
bool LineRun::Ended(int timeoutMs) {
  return WaitUntil([&] { return process_.exited; }, timeoutMs);
}

int LineRun::WaitExit(int timeoutMs) {
  // A limit left by ReadCaller could hold up the program's last writes. After StopReadingUntilFull
  // it stays, as ending against a full line is then the point.
  if (!stopped_) {
    readLimit_ = kNoLimit;
  }
  const bool ended = WaitUntil([&] { return process_.exited; }, timeoutMs);
  if (!ended) {
    process_.Kill();
    return -1;
  }
  // What the door left in the line, the pipe and the terminal.
  readLimit_ = kNoLimit;
  // Stops at the first round that brings nothing new. No waiting is needed, because what the ended
  // program wrote is already queued.
  for (int i = 0; i < 20; ++i) {
    const size_t before = caller_.size() + stderr_.size() + sysop_.size();
    Pump(0);
    if (caller_.size() + stderr_.size() + sysop_.size() == before) {
      break;
    }
  }
  return process_.status;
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

// Needs a pseudo-terminal line, or a socket line started with socketFlags; otherwise both
// descriptors are -1 and so is the result.
int LineRun::LineFlags() const {
  return fcntl(lineSlave_ >= 0 ? lineSlave_ : doorSide_, F_GETFL);
}

void RunPool(size_t count, int workers, const std::function<void(size_t)>& job) {
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      // The shared counter gives each index to one worker. With count 3 and two workers, 0 and 1
      // go out first, whoever finishes takes 2, and a worker that draws 3 or more stops. Jobs run
      // at the same time, so they must not share unguarded state.
      for (size_t i = next++; i < count; i = next++) {
        job(i);
      }
    });
  }
  // The threads use next, count and job by reference, so all must be joined before this returns.
  for (std::thread& t : threads) {
    t.join();
  }
}

std::string TerminalFault(const std::string& bytes) {
  const std::string foreign = FirstForeignControl(bytes);
  if (!foreign.empty()) {
    return foreign;
  }
  // The first check has shown that each ESC is followed by "[", so parameters start at at + 2.
  // Showing and hiding the cursor are let through by name, since their "?" is no digit or
  // semicolon.
  for (size_t at = bytes.find('\x1b'); at != std::string::npos; at = bytes.find('\x1b', at + 1)) {
    if (bytes.compare(at, 6, "\x1b[?25h") == 0 || bytes.compare(at, 6, "\x1b[?25l") == 0) {
      continue;
    }
    size_t end = at + 2;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) {
      ++end;
    }
    // ESC [ 10;5 H passes, while ESC [ 6 n is reported, as is a sequence cut off by the end of the
    // bytes. The length test comes first so that bytes[end] exists.
    if (end >= bytes.size() || std::string("HmJK").find(bytes[end]) == std::string::npos) {
      return "a sequence not of the program's own at byte " + std::to_string(at) + ": " +
             bytes.substr(at + 1, end + 1 - at);
    }
  }
  return "";
}
