#include "platform/host/signals.h"

#include <signal.h>
#include <unistd.h>

#include "platform/host/caller_line.h"
#include "platform/host/host_video.h"
#include "platform/host/process_end.h"
#include "platform/host/signal_waits.h"
#include "platform/host/sysop_terminal.h"
#include "platform/process.h"

namespace {

constexpr int kSignalBase = 128;

// Written by the signal handlers, which run only inside the waits.
volatile sig_atomic_t endRequest = 0;  // the signal that asked the door to end
volatile sig_atomic_t hungUp = 0;
volatile sig_atomic_t viewHungUp = 0;
volatile sig_atomic_t resized = 0;

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
struct sigaction previousAction[sizeof kFatalSignals / sizeof kFatalSignals[0]];

void OnEndRequest(int sig) {
  if (endRequest != 0 || HostHalting()) {
    GiveEverythingBack();
    _exit(kSignalBase + sig);
  }
  endRequest = sig;
  CallerLine().EndRequested();  // output no caller takes must not hold the end
}

void OnHangUp(int) {
  if (TerminalViewOnControllingTerminal()) {
    viewHungUp = 1;  // the sysop's terminal went away; the caller is still there
  } else {
    CallerLine().HangUp();
    hungUp = 1;
  }
}

void OnResize(int) {
  resized = 1;
}

// A crash still gives the line and the terminal back, then takes its course.
void OnFatal(int sig) {
  GiveEverythingBack();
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

}  // namespace

void InstallSignals() {
  constexpr int kServed[] = {SIGTERM, SIGINT, SIGHUP, SIGWINCH};
  BlockSignalsOutsideWaits(kServed, sizeof kServed / sizeof kServed[0]);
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

void LineKeysCannotEndTheDoor() {
  if (CallerLine().TerminalModeSet()) {
    (void)signal(SIGINT, SIG_IGN);
    (void)signal(SIGQUIT, SIG_IGN);
    (void)signal(SIGTSTP, SIG_IGN);
  }
}

void CheckSignals() {
  // Called on every gate call and wait: with no signal served, one look.
  if ((endRequest | hungUp | viewHungUp | resized) == 0 || HostHalting()) {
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
