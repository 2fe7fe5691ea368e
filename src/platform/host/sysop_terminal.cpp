#include "platform/host/sysop_terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/host/caller_line.h"
#include "platform/host/descriptors.h"
#include "platform/host/monotonic_clock.h"
#include "platform/host/signal_waits.h"
#include "platform/hosted/command_line.h"

namespace {

struct SavedMode {
  int fd;
  bool active;
  struct termios mode;
};

struct TerminalState {
  bool attached;
  bool local;
  int screenFd;
  int keyFd;
  bool keysTty;
  SavedMode saved[2];
};

// Output for the screen, apart from the state above: all zero at the start,
// so its 64 KB buffer takes no room in the program file.
struct ScreenOutput {
  DrawBuffer out;
  size_t sent;  // bytes of out already written
};

constinit TerminalState term = {false, false, -1, -1, false, {}};
constinit ScreenOutput screenOut = {};
// Read by the hang-up handler.
volatile sig_atomic_t viewOnControllingTerminal = 0;

// A terminal another job of the session holds is not ours to take over.
bool OwnsTerminal(int fd) {
  const pid_t group = tcgetpgrp(fd);
  return group < 0 || group == getpgrp();
}

// A description of the terminal's own, so non-blocking output cannot change
// the shell's standard descriptors; a plain duplicate when it cannot be had.
int OpenOwn(int fd) {
  char name[256] = {};
  if (ttyname_r(fd, name, sizeof name) == 0) {
    const int own = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (own >= 0) {
      return own;
    }
  }
  return fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

void MakeRaw(int fd, bool keepInterrupt) {
  for (SavedMode& s : term.saved) {
    if (s.active && SameFile(s.fd, fd)) {
      return;  // one terminal, one saved mode
    }
  }
  SavedMode* slot = !term.saved[0].active ? &term.saved[0] : &term.saved[1];
  if (slot->active || tcgetattr(fd, &slot->mode) != 0) {
    return;
  }
  struct termios raw = slot->mode;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN | ISIG);
  if (keepInterrupt) {
    // Locally Ctrl-C still ends the door (through its orderly end), but no
    // quit or suspend key can stop it with the terminal left raw.
    raw.c_lflag |= ISIG;
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  }
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  slot->fd = fd;
  slot->active = true;
  tcsetattr(fd, TCSANOW, &raw);
}

// A terminal let go gets its mode back now, while its descriptor is still
// ours (a hang-up sent by hand leaves it in use; a gone one refuses
// harmlessly); nothing is restored through it later, for its number may
// soon name another file.
void Forget(int fd) {
  for (SavedMode& s : term.saved) {
    if (s.active && s.fd == fd) {
      tcsetattr(fd, TCSANOW, &s.mode);
      s.active = false;
    }
  }
  close(fd);
}

void AttachLocal() {
  if (isatty(1) && OwnsTerminal(1)) {
    term.screenFd = OpenOwn(1);
  }
  if (isatty(0)) {
    if (!OwnsTerminal(0)) {
      return;
    }
    term.keyFd = (term.screenFd >= 0 && SameFile(0, 1)) ? term.screenFd : OpenOwn(0);
    term.keysTty = term.keyFd >= 0;
    return;
  }
  if (fcntl(0, F_GETFD) != -1) {
    term.keyFd = 0;  // a pipe or file: its bytes are the keys as typed
  }
}

void AttachRemote() {
  if (!HostHasWord("/S")) {
    return;
  }
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return;
  }
  // Standard input and output are the caller's unless a line was handed
  // down: then they may be the board's console, where the view belongs.
  if (CallersLineFile(fd) || !OwnsTerminal(fd)) {
    close(fd);
    return;
  }
  term.screenFd = fd;
  term.keyFd = fd;
  term.keysTty = true;
  viewOnControllingTerminal = 1;
}

}  // namespace

void TerminalAttach(bool localMode) {
  if (term.attached) {
    return;
  }
  term.attached = true;
  term.local = localMode;
  if (localMode) {
    AttachLocal();
  } else {
    AttachRemote();
  }
  if (term.keyFd >= 0 && term.keysTty) {
    MakeRaw(term.keyFd, localMode);
  }
  if (term.screenFd >= 0 && term.screenFd != term.keyFd) {
    MakeRaw(term.screenFd, localMode);
  }
}

bool TerminalAttached() {
  return term.attached;
}
bool TerminalViewOnControllingTerminal() {
  return viewOnControllingTerminal != 0;
}
bool TerminalLocal() {
  return term.local;
}
int TerminalScreenFd() {
  return term.screenFd;
}
int TerminalKeyFd() {
  return term.keyFd;
}
bool TerminalKeysAreTty() {
  return term.keysTty;
}

void TerminalDropScreen() {
  if (term.screenFd >= 0 && term.screenFd != term.keyFd) {
    Forget(term.screenFd);
  }
  term.screenFd = -1;
  screenOut.out.len = 0;
  screenOut.sent = 0;
}

void TerminalDropKeys() {
  if (term.keyFd > 0 && term.keyFd != term.screenFd) {
    Forget(term.keyFd);
  }
  term.keyFd = -1;
}

void TerminalSize(int* rows, int* cols) {
  struct winsize size = {};
  if (term.screenFd < 0 || ioctl(term.screenFd, TIOCGWINSZ, &size) != 0) {
    size.ws_row = 0;
    size.ws_col = 0;
  }
  *rows = size.ws_row;
  *cols = size.ws_col;
}

void TerminalRestoreModes() {
  for (SavedMode& s : term.saved) {
    if (s.active) {
      tcsetattr(s.fd, TCSANOW, &s.mode);
    }
  }
}

DrawBuffer* TerminalOutput() {
  return &screenOut.out;
}

bool TerminalOutputPending() {
  return screenOut.sent < screenOut.out.len;
}

void TerminalWritePending() {
  while (term.screenFd >= 0 && screenOut.sent < screenOut.out.len) {
    const ssize_t n = write(term.screenFd, screenOut.out.data + screenOut.sent,
                            screenOut.out.len - screenOut.sent);
    if (n > 0) {
      screenOut.sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;  // the terminal takes the rest later; the door goes on
    }
    TerminalDropScreen();
    return;
  }
  screenOut.out.len = 0;
  screenOut.sent = 0;
}

void TerminalFlushBounded(int timeoutMs) {
  // A poll that fails (a signal ending it every time, too) drops the view's
  // rest after a few tries: the end is not held.
  constexpr int kFailuresMax = 4;
  const uint64_t deadline = MonotonicMs() + static_cast<uint64_t>(timeoutMs);
  int failures = 0;
  TerminalWritePending();
  while (term.screenFd >= 0 && TerminalOutputPending()) {
    const uint64_t now = MonotonicMs();
    if (now >= deadline) {
      screenOut.out.len = 0;  // a terminal that takes nothing is not waited for
      screenOut.sent = 0;
      return;
    }
    struct pollfd p = {term.screenFd, POLLOUT, 0};
    if (WaitPoll(&p, 1, static_cast<int>(deadline - now)) < 0 &&
        (errno != EINTR || ++failures >= kFailuresMax)) {
      TerminalDropScreen();
      return;
    }
    TerminalWritePending();
  }
}
