// The Linux program: its entry, the command line, signals and the ways the
// process ends.
//
// Exit codes besides the door's own (0, 1 and DOS error numbers): a request
// to end from outside ends through the door's orderly exit with 128 plus the
// signal's number, as shells report it: 143 for SIGTERM, 130 for SIGINT
// (Ctrl-C in local mode), 129 for a hang-up of the sysop's terminal in local
// mode. In remote mode a hang-up (SIGHUP) is a lost carrier: the door ends
// with its own message and 0; but with the sysop's view (/S) on the
// controlling terminal a hang-up is that terminal's, and only the view ends.
// A second request, or one that comes while the door is already ending, ends
// the process at once with its code.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/host/caller_line.h"
#include "platform/host/host_process.h"
#include "platform/host/sysop_screen.h"
#include "platform/host/sysop_terminal.h"
#include "platform/process.h"

namespace {

constexpr int kSignalBase = 128;

struct ProcessState {
  int argCount;
  char** argWords;
  uint8_t exitCode;
  int signalPipe[2];
};

constinit ProcessState process = {0, nullptr, 0, {-1, -1}};

// Written by the signal handlers.
volatile sig_atomic_t endRequest = 0;  // the signal that asked the door to end
volatile sig_atomic_t hungUp = 0;
volatile sig_atomic_t viewHungUp = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t halting = 0;

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
struct sigaction previousAction[sizeof kFatalSignals / sizeof kFatalSignals[0]];

void Wake() {
  const int saved = errno;
  if (process.signalPipe[1] >= 0) {
    const char byte = 1;
    (void)!write(process.signalPipe[1], &byte, 1);
  }
  errno = saved;
}

void OnEndRequest(int sig) {
  if (endRequest != 0 || halting != 0) {
    TerminalRestoreModes();
    _exit(kSignalBase + sig);
  }
  endRequest = sig;
  CallerLineEndRequested();  // output no caller takes must not hold the end
  Wake();
}

void OnHangUp(int) {
  if (TerminalViewOnControllingTerminal()) {
    viewHungUp = 1;  // the sysop's terminal went away; the caller is still there
  } else {
    CallerLineHangUp();
    hungUp = 1;
  }
  Wake();
}

void OnResize(int) {
  resized = 1;
  Wake();
}

// A crash still gives the terminal its mode back, then takes its course.
void OnFatal(int sig) {
  TerminalRestoreModes();
  for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
    if (kFatalSignals[i] == sig) {
      sigaction(sig, &previousAction[i], nullptr);
    }
  }
  (void)raise(sig);
}

void Handle(int sig, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

// A board may start the door with a standard descriptor closed. Each gap is
// filled with /dev/null before anything else is opened, so no descriptor the
// door makes for itself (the signal pipe, files, terminals) can take the
// number: a line on /dev/null is no line, and messages for a closed standard
// error go nowhere.
void FillClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int nul = open("/dev/null", O_RDWR);
      if (nul >= 0 && nul != fd) {
        dup2(nul, fd);
        close(nul);
      }
    }
  }
}

void InstallSignals() {
  if (pipe2(process.signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    process.signalPipe[0] = -1;
    process.signalPipe[1] = -1;
  }
  // Never on a standard number, even where /dev/null could not fill one.
  for (int& end : process.signalPipe) {
    if (end >= 0 && end <= 2) {
      const int moved = fcntl(end, F_DUPFD_CLOEXEC, 3);
      close(end);
      end = moved;
    }
  }
  (void)signal(SIGPIPE, SIG_IGN);  // a broken line is a lost carrier, not a kill
  // The door never stops itself over its terminal.
  (void)signal(SIGTTOU, SIG_IGN);
  (void)signal(SIGTTIN, SIG_IGN);
  Handle(SIGTERM, OnEndRequest);
  Handle(SIGINT, OnEndRequest);
  Handle(SIGHUP, OnHangUp);
  Handle(SIGWINCH, OnResize);
  for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
    struct sigaction action = {};
    action.sa_handler = OnFatal;
    sigemptyset(&action.sa_mask);
    sigaction(kFatalSignals[i], &action, &previousAction[i]);
  }
}

[[noreturn]] void EndProcess(uint8_t code) {
  ScreenFinish();
  CallerLineRelease();
  exit(code);
}

uint8_t Fold(uint8_t ch) {
  return (ch >= 'a' && ch <= 'z') ? static_cast<uint8_t>(ch - 32) : ch;
}

}  // namespace

int ArgCount() {
  return process.argCount;
}

Str255 ArgWord(int n) {
  Str255 word = {};
  if (n < 1 || n > process.argCount) {
    return word;
  }
  for (const char* p = process.argWords[n]; *p != '\0' && word.len < kStr255Max; ++p) {
    word.text[word.len++] = static_cast<uint8_t>(*p);
  }
  return word;
}

bool HostHasWord(const char* word) {
  for (int n = 1; n <= process.argCount; ++n) {
    const char* a = process.argWords[n];
    size_t i = 0;
    while (a[i] != '\0' && word[i] != '\0' &&
           Fold(static_cast<uint8_t>(a[i])) == Fold(static_cast<uint8_t>(word[i]))) {
      ++i;
    }
    if (a[i] == '\0' && word[i] == '\0') {
      return true;
    }
  }
  return false;
}

uint8_t ExitCode() {
  return process.exitCode;
}

void Halt(uint8_t code) {
  if (halting != 0) {
    EndProcess(process.exitCode);  // from inside the chain: the first code stands
  }
  halting = 1;
  process.exitCode = code;
  RunExitChain();
  EndProcess(code);
}

void HostSafePoint() {
  if (halting != 0) {
    return;
  }
  if (endRequest != 0) {
    Halt(static_cast<uint8_t>(kSignalBase + endRequest));
  }
  if (hungUp != 0 && TerminalAttached() && TerminalLocal()) {
    // Locally there is no carrier to test: the terminal was the caller's side.
    Halt(kSignalBase + SIGHUP);
  }
  if (viewHungUp != 0) {
    viewHungUp = 0;
    TerminalDropScreen();
    TerminalDropKeys();
  }
  if (resized != 0) {
    resized = 0;
    if (ScreenShown()) {
      ScreenRepaint();
    }
  }
}

int HostSignalFd() {
  return process.signalPipe[0];
}

void HostDrainSignals() {
  char bytes[64];
  while (process.signalPipe[0] >= 0 && read(process.signalPipe[0], bytes, sizeof bytes) > 0) {
  }
}

int main(int argc, char** argv) {
  process.argCount = argc > 0 ? argc - 1 : 0;
  process.argWords = argv;
  FillClosedStandardDescriptors();
  InstallSignals();
  ConsoleInit();
  ProgramMain();
}
