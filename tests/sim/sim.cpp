// The machine record, process services, and the run and reset controls.
#include "sim.h"

#include <cstring>

#include "app/app_state.h"
#include "doorkit/door_state.h"
#include "platform/caller_link.h"
#include "platform/console.h"
#include "platform/process.h"
#include "sim_machine.h"

namespace sim::detail {

Machine& M() {
  static Machine machine;
  return machine;
}

}  // namespace sim::detail

using sim::detail::M;

int ArgCount() {
  return static_cast<int>(M().args.size());
}

Str255 ArgWord(int n) {
  if (n < 1 || n > ArgCount()) {
    return Str255{};
  }
  return sim::ToStr(M().args[static_cast<size_t>(n - 1)]);
}

uint8_t ExitCode() {
  return M().exitCode;
}

void Halt(uint8_t code) {
  if (M().halting) {
    throw sim::HaltSignal{M().exitCode};
  }
  M().halting = true;
  M().exitCode = code;
  RunExitChain();
  throw sim::HaltSignal{code};
}

void ConsolePlainLine(const Str255& s, PlainLineKind kind) {
  ConsoleWrite(s);
  ConsoleWriteLn();
  std::string text = sim::ToString(s);
  M().plainLines.push_back(kind == PlainLineKind::kReport ? "R:" + text : text);
}

void ConsoleEchoLine(const Str255& s) {
  M().plainLines.push_back("E:" + sim::ToString(s));
}

void ConsoleAttach(bool localMode) {
  M().attaches.push_back(localMode);
}

void ConsoleLogNote(LogNote note) {
  M().logNotes.push_back(note);
}

void CallerLinkNamed(uint8_t commType, int32_t handle) {
  M().links.emplace_back(commType, handle);
}

namespace sim {

void Reset() {
  std::memset(static_cast<void*>(&DoorState), 0, sizeof DoorState);
  std::memset(static_cast<void*>(&AppState), 0, sizeof AppState);
  SetExitHandler(nullptr);
  detail::M() = detail::Machine{};
  detail::ClearPage();
  ConsoleInit();
}

int RunUntilHalt(const std::function<void()>& body) {
  // Each run is a process of its own: a Halt in it runs the chain again.
  M().halting = false;
  try {
    body();
  } catch (const HaltSignal& signal) {
    return signal.code;
  }
  return -1;
}

int RunProgram(const std::vector<std::string>& words) {
  SetArgs(words);
  return RunUntilHalt([] {
    // Called through a pointer the compiler cannot see through, so that a
    // body that does return ends the process with 0 as the end of main does.
    void (*volatile entry)() = &ProgramMain;
    entry();
    Halt(0);
  });
}

void SetArgs(const std::vector<std::string>& words) {
  M().args = words;
}

Str255 ToStr(const std::string& text) {
  Str255 s{};
  s.len = static_cast<uint8_t>(text.size() > kStr255Max ? kStr255Max : text.size());
  std::memcpy(s.text, text.data(), s.len);
  return s;
}

std::string ToString(const Str255& s) {
  return std::string(reinterpret_cast<const char*>(s.text), s.len);
}

const std::vector<std::string>& PlainLines() {
  return M().plainLines;
}
const std::vector<std::pair<uint8_t, int32_t>>& Links() {
  return M().links;
}

const std::vector<bool>& Attaches() {
  return M().attaches;
}

const std::vector<LogNote>& LogNotes() {
  return M().logNotes;
}

}  // namespace sim
