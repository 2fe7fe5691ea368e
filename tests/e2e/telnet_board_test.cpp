// Boards made as the README's recipes wire them: socat listening on a local
// port starts inetutils-telnetd, which runs the example node script (it
// writes DOOR.SYS and runs the door on the telnet server's pseudo-terminal);
// or socat starts the node script on the raw connection and the door does
// the telnet itself (/T). The caller is the Debian telnet client on a
// pseudo-terminal of 80x25, negotiating as it does with any telnet server.
// The packages come from scripts/test.sh (scripts/install-deps.sh).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/door_run.h"
#include "e2e/page_fixture.h"
#include "e2e/program_process.h"
#include "oracle/vterm_screen.h"

namespace {

constexpr const char* kSocat = "/usr/bin/socat";
constexpr const char* kTelnetd = "/usr/sbin/telnetd";
constexpr const char* kTelnet = "/usr/bin/telnet";
constexpr const char* kExitLine = "vrasko ended with exit code ";

int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = -1;
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  close(s);
  return port;
}

// True once something listens on the local TCP port (read from /proc, so
// no probing connection takes the board's one call).
bool Listening(int port) {
  char local[16];
  (void)std::snprintf(local, sizeof local, ":%04X ", port);
  const std::string table = ReadFile("/proc/net/tcp");
  size_t at = 0;
  while ((at = table.find(local, at)) != std::string::npos) {
    // "sl local rem st": the state follows the remote address.
    const size_t state = table.find(' ', table.find(' ', at + 1) + 1);
    if (state != std::string::npos && table.compare(state + 1, 2, "0A") == 0) {
      return true;
    }
    at += 1;
  }
  return false;
}

// Who speaks telnet with the caller.
enum class TelnetEnd { kTelnetServer, kDoor };

class TelnetBoard : public ::testing::TestWithParam<TelnetEnd> {
 protected:
  void SetUp() override {
    for (const char* tool : {kSocat, kTelnetd, kTelnet}) {
      ASSERT_EQ(access(tool, X_OK), 0)
          << tool << " is missing: scripts/install-deps.sh socat inetutils-telnetd "
          << "inetutils-telnet (scripts/test.sh does it)";
    }
  }

  void TearDown() override {
    if (master_ >= 0) {
      close(master_);
    }
    if (null_ >= 0) {
      close(null_);
    }
  }

  // The board answers one call on a free port; the caller dials it.
  void Call(int stepDelayMs) {
    WriteConfig(dir_, {{6, std::to_string(stepDelayMs)}});
    dir_.Write("node1/.keep", "");
    dir_.Write("node.sh", "#!/bin/sh\nVRASKO='" + std::string(VRASKO_PROGRAM) + "' DOOR_DIR='" +
                              dir_.Path() + "' NODE_DIR='" + dir_.Path() +
                              "/node1' CALLER_NAME='Joe Caller' DOOR_LOG='" + Log() +
                              "' DOOR_OPTIONS='" + (GetParam() == TelnetEnd::kDoor ? "/T" : "") +
                              "' exec sh '" + std::string(VRASKO_EXAMPLES) + "/telnet-node.sh'\n");
    ASSERT_EQ(chmod((dir_.Path() + "/node.sh").c_str(), 0700), 0);

    const int port = FreePort();
    ASSERT_GT(port, 0);
    null_ = open("/dev/null", O_RDWR | O_CLOEXEC);
    const int quiet[3] = {null_, null_, null_};
    const std::string node = dir_.Path() + "/node.sh";
    board_.StartProgram(kSocat, dir_.Path(),
                        {"TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr",
                         GetParam() == TelnetEnd::kDoor
                             ? "EXEC:" + node + ",nofork"
                             : std::string("EXEC:") + kTelnetd + " -h -E " + node + ",nofork"},
                        quiet, -1);
    ASSERT_TRUE(PumpUntil(
        board_, [&] { return Listening(port); }, 10000, [](int ms) { usleep(ms * 1000); }));

    int slave = -1;
    struct termios initial {};
    ASSERT_TRUE(OpenPty(&master_, &slave, &initial, 25, 80));
    const int line[3] = {slave, slave, slave};
    caller_.StartProgram(kTelnet, dir_.Path(), {"127.0.0.1", std::to_string(port)}, line, slave);
    close(slave);
  }

  std::string Log() const { return dir_.Path() + "/door.log"; }

  // Collects what the caller's terminal shows until done() or the time
  // passed (the client may end first: the door ends after it on a hang-up).
  bool CallerSees(const std::function<bool()>& done, int timeoutMs) {
    const long long deadline = NowMs() + timeoutMs;
    while (!done()) {
      if (NowMs() >= deadline) {
        return false;
      }
      PollReadable({&master_}, 20, [&](int* fd) { Drain(*fd, screenBytes_, kNoLimit, true); });
    }
    return true;
  }
  bool CallerSees(const std::string& text, int timeoutMs = 20000) {
    return CallerSees([&] { return screenBytes_.find(text) != std::string::npos; }, timeoutMs);
  }

  // The door's exit code as the node script logged it; -1 until it has.
  int DoorExit() const {
    const std::string log = ReadFile(Log());
    const size_t at = log.rfind(kExitLine);
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + strlen(kExitLine));
  }
  int WaitDoorExit(int timeoutMs = 10000) {
    CallerSees([&] { return DoorExit() >= 0; }, timeoutMs);
    return DoorExit();
  }

  ScratchDir dir_;
  ProgramProcess board_;
  ProgramProcess caller_;
  int master_ = -1;
  int null_ = -1;
  std::string screenBytes_;
};

TEST_P(TelnetBoard, CallerSeesTheAdoptPageAndOneKeyEndsTheDoorWithZero) {
  Call(0);
  ASSERT_TRUE(CallerSees("To continue")) << screenBytes_;
  // Three spinner steps later the door still waits: nothing the client
  // negotiated was taken as a key.
  const size_t prompt = screenBytes_.find("To continue");
  ASSERT_TRUE(
      CallerSees([&] { return screenBytes_.find("\b-", prompt) != std::string::npos; }, 10000));
  EXPECT_EQ(DoorExit(), -1) << ReadFile(Log());

  CallerScreen screen(80, 25, CallerTerminal::kXterm);
  screen.Feed(screenBytes_);
  EXPECT_EQ(CallerPageDifference(AdoptPage(), screen), "");

  // Enter, which the client sends as CR NUL; where the door does the telnet,
  // a plain key, which a client left in its line mode would hold back.
  const char* key = GetParam() == TelnetEnd::kDoor ? "x" : "\r";
  ASSERT_EQ(write(master_, key, 1), 1);
  EXPECT_EQ(WaitDoorExit(), 0) << ReadFile(Log());
  EXPECT_TRUE(CallerSees("\x1b[0m", 5000));
}

TEST_P(TelnetBoard, CallersHangUpDuringTheBarEndsTheDoorWithZero) {
  Call(100);  // ten seconds of bar
  ASSERT_TRUE(CallerSees("Waiting: ")) << screenBytes_;
  close(master_);  // the caller's terminal goes away, and the client with it
  master_ = -1;
  EXPECT_EQ(WaitDoorExit(), 0) << ReadFile(Log());
  EXPECT_NE(ReadFile(Log()).find("User Hung up!  Returning to BBS!"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Ways, TelnetBoard,
                         ::testing::Values(TelnetEnd::kTelnetServer, TelnetEnd::kDoor),
                         [](const ::testing::TestParamInfo<TelnetEnd>& param) {
                           return param.param == TelnetEnd::kDoor ? "DoorDoesTelnet"
                                                                  : "TelnetServerInFront";
                         });

// Three callers at once on the node script (socat alone, the door doing the
// telnet): each gets a node of its own, the log a line for each call, and
// the temporary directory holds nothing once they are gone.
TEST(TelnetNodeScript, GivesConcurrentCallersDistinctNodesLogsEachCallAndCleansUp) {
  ScratchDir dir;
  WriteConfig(dir, {{6, "0"}});
  dir.Write("tmp/.keep", "");
  ASSERT_EQ(unlink((dir.Path() + "/tmp/.keep").c_str()), 0);
  const std::string log = dir.Path() + "/calls.log";
  dir.Write("node.sh", "#!/bin/sh\nVRASKO='" + std::string(VRASKO_PROGRAM) + "' DOOR_DIR='" +
                           dir.Path() + "' DOOR_LOG='" + log + "' DOOR_OPTIONS=/T exec sh '" +
                           std::string(VRASKO_EXAMPLES) + "/telnet-node.sh'\n");
  ASSERT_EQ(chmod((dir.Path() + "/node.sh").c_str(), 0700), 0);
  const int port = FreePort();
  ASSERT_GT(port, 0);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  const int quiet[3] = {null, null, null};
  ProgramProcess board;
  board.environment = {"TMPDIR=" + dir.Path() + "/tmp"};
  board.StartProgram(kSocat, dir.Path(),
                     {"TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
                      "EXEC:" + dir.Path() + "/node.sh,nofork"},
                     quiet, -1);
  close(null);
  ASSERT_TRUE(PumpUntil(
      board, [&] { return Listening(port); }, 10000, [](int ms) { usleep(ms * 1000); }));

  constexpr int kCallers = 3;
  int callers[kCallers];
  std::string screens[kCallers];
  for (int& caller : callers) {
    caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    SetNonBlocking(caller);
  }
  // All three wait at the prompt at the same time, then each answers.
  const long long deadline = NowMs() + 20000;
  for (int i = 0; i < kCallers; ++i) {
    while (screens[i].find("To continue") == std::string::npos && NowMs() < deadline) {
      PollReadable({&callers[i]}, 20, [&](int* fd) { Drain(*fd, screens[i]); });
    }
    ASSERT_NE(screens[i].find("To continue"), std::string::npos) << i << ReadFile(log);
  }
  for (int caller : callers) {
    ASSERT_EQ(write(caller, "x", 1), 1);
  }
  auto lines = [&] { return Occurrences(ReadFile(log), "vrasko ended with exit code 0"); };
  while (lines() < kCallers && NowMs() < deadline + 10000) {
    usleep(20 * 1000);
  }
  for (int caller : callers) {
    close(caller);
  }
  board.Kill();

  const std::string calls = ReadFile(log);
  EXPECT_EQ(Occurrences(calls, "\n"), static_cast<size_t>(kCallers)) << calls;
  EXPECT_EQ(Occurrences(calls, " caller 127.0.0.1:"), static_cast<size_t>(kCallers)) << calls;
  for (const char* node : {" node 1 ", " node 2 ", " node 3 "}) {
    EXPECT_EQ(Occurrences(calls, node), 1u) << node << "\n" << calls;
  }
  // Each line: date and time, node, caller, duration, the end.
  std::istringstream each(calls);
  std::string line;
  while (std::getline(each, line)) {
    EXPECT_TRUE(std::regex_match(
        line, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d node [123] caller 127\.0\.0\.1:\d+ )"
                         R"(\d+ s: vrasko ended with exit code 0)")))
        << line;
  }
  std::error_code error;
  std::filesystem::directory_iterator tmp(dir.Path() + "/tmp", error);
  ASSERT_FALSE(error) << error.message();
  std::string left;
  for (const std::filesystem::directory_entry& entry : tmp) {
    left += entry.path().filename().string() + " ";
  }
  EXPECT_EQ(left, "");
}

}  // namespace
