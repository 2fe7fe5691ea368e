// Boards of today: the caller's TCP connection handed down as an inherited
// descriptor that DOOR32.SYS names (comm type 2, telnet), and a raw telnet
// socket on standard input and output with /T. The test plays the board.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "drop_file_text.h"
#include "e2e/caller_run.h"
#include "e2e/door_run.h"
#include "e2e/program_process.h"
#include "e2e/sysop_view.h"

namespace {

const std::string kFinalBytes = "\x1b[2J\x1b[H\x1b[0m";
const std::string kPrompt = "To continue";
const std::string kStdinText = "the board's own bytes\n";

// What a telnet client sends: its requests, a window size, then Enter.
const std::string kNegotiationAndEnter = std::string("\xff\xfd\x01\xff\xfb\x1f", 6) +
                                         std::string("\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0", 9) +
                                         std::string("\r\0", 2);

// A caller connected to the board over TCP on localhost: the caller's end
// and the board's, the board's inheritable (no close-on-exec) at a number
// well above the standard ones.
void Connect(int* caller, int* board) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  const bool listening = bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                         listen(listener, 1) == 0 &&
                         getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
  *caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool connected =
      listening && connect(*caller, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  sockaddr_in peer{};
  socklen_t peerLen = sizeof peer;
  const int accepted =
      connected ? accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peerLen, SOCK_CLOEXEC)
                : -1;
  close(listener);
  ASSERT_GE(accepted, 0);
  *board = fcntl(accepted, F_DUPFD, 40);  // inherited by the door
  close(accepted);
  ASSERT_GE(*board, 40);
}

// DOOR32.SYS of a telnet caller whose connection is handle.
std::string Door32(int handle) {
  return droptext::Door32Sys({{1, "2"}, {2, std::to_string(handle)}, {3, "38400"}, {11, "1"}});
}

// The door started as a board of today starts it: DOOR32.SYS names the
// connection, standard input and output are pipes that must stay untouched.
class HandedDownSocket : public ::testing::Test {
 protected:
  void Start(int stepDelayMs) {
    WriteConfig(dir_, {{3, "DOOR32.SYS"}, {6, std::to_string(stepDelayMs)}});
    int board = -1;
    Connect(&caller_, &board);
    dir_.Write("node1/door32.sys", Door32(board));
    int in[2];
    int out[2];
    int err[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    ASSERT_EQ(write(in[1], kStdinText.data(), kStdinText.size()),
              static_cast<ssize_t>(kStdinText.size()));
    const int fds[3] = {in[0], out[1], err[1]};
    process_.Start(dir_.Path(), {"MyDoor", "ADOPT", "/D" + dir_.Path() + "/node1"}, fds, -1);
    close(board);
    close(out[1]);
    close(err[1]);
    stdinRead_ = in[0];  // still ours: what the door left in it is there
    close(in[1]);
    stdout_ = out[0];
    stderr_ = err[0];
    SetNonBlocking(caller_);
    SetNonBlocking(stdout_);
    SetNonBlocking(stderr_);
  }

  void TearDown() override {
    for (int fd : {caller_, stdinRead_, stdout_, stderr_}) {
      if (fd >= 0) {
        close(fd);
      }
    }
  }

  void Pump(int ms) {
    PollReadable({&caller_, &stdout_, &stderr_}, ms, [&](int* fd) {
      Drain(*fd, *fd == caller_ ? callerBytes_ : *fd == stdout_ ? stdoutBytes_ : stderrBytes_);
    });
  }
  bool CallerGets(const std::string& text) {
    return PumpUntil(
        process_, [&] { return callerBytes_.find(text) != std::string::npos; }, 20000,
        [&](int ms) { Pump(ms); });
  }
  int WaitExit() {
    PumpUntil(
        process_, [] { return false; }, 5000, [&](int ms) { Pump(ms); });
    if (process_.Running()) {
      process_.Kill();
      return -1;
    }
    return process_.status;
  }
  // Standard input still holds every byte the board put there, and nothing
  // came out on standard output.
  void ExpectStandardStreamsUntouched() {
    std::string left;
    SetNonBlocking(stdinRead_);
    Drain(stdinRead_, left);
    EXPECT_EQ(left, kStdinText);
    Pump(0);
    EXPECT_EQ(stdoutBytes_, "");
  }

  ScratchDir dir_;
  ProgramProcess process_;
  int caller_ = -1;
  int stdinRead_ = -1;
  int stdout_ = -1;
  int stderr_ = -1;
  std::string callerBytes_;
  std::string stdoutBytes_;
  std::string stderrBytes_;
};

TEST_F(HandedDownSocket, CallerGetsTheSameScreenAndANegotiatedEnterEndsTheDoorWithZero) {
  // The bytes a caller on standard input and output gets for DOOR.SYS.
  std::string reference;
  {
    ScratchDir dir;
    WriteConfig(dir, {{6, "0"}});
    dir.Write("node1/door.sys", droptext::DoorSys());
    CallerRun run(dir, {"MyDoor", "ADOPT", "/D" + dir.Path() + "/node1"}, CallerLineKind::kSocket);
    ASSERT_TRUE(run.WaitForCaller(kPrompt)) << run.StderrBytes();
    reference = run.CallerBytes().substr(0, run.CallerBytes().find(kPrompt) + kPrompt.size());
    run.Send("\r");
    EXPECT_EQ(run.WaitExit(), 0);
  }

  Start(0);
  ASSERT_TRUE(CallerGets(kPrompt)) << stderrBytes_;
  const std::string screen = callerBytes_.substr(0, callerBytes_.find(kPrompt) + kPrompt.size());
  EXPECT_EQ(screen, reference);
  EXPECT_EQ(callerBytes_.find('\xff'), std::string::npos);  // nothing sent unasked

  const size_t before = callerBytes_.size();
  ASSERT_EQ(write(caller_, kNegotiationAndEnter.data(), kNegotiationAndEnter.size()),
            static_cast<ssize_t>(kNegotiationAndEnter.size()));
  EXPECT_EQ(WaitExit(), 0) << stderrBytes_;
  const std::string after = callerBytes_.substr(before);
  EXPECT_NE(after.find("\xff\xfb\x01"), std::string::npos);  // WILL ECHO
  EXPECT_NE(after.find("\xff\xfe\x1f"), std::string::npos);  // DONT NAWS
  ASSERT_GE(callerBytes_.size(), kFinalBytes.size());
  EXPECT_EQ(callerBytes_.substr(callerBytes_.size() - kFinalBytes.size()), kFinalBytes);
  ExpectStandardStreamsUntouched();
}

TEST_F(HandedDownSocket, CallersHangUpDuringTheBarEndsTheDoorWithZero) {
  Start(100);  // ten seconds of bar
  ASSERT_TRUE(CallerGets("Waiting: ")) << stderrBytes_;
  close(caller_);
  caller_ = -1;
  EXPECT_EQ(WaitExit(), 0);
  EXPECT_NE(stderrBytes_.find("User Hung up!  Returning to BBS!"), std::string::npos)
      << stderrBytes_;
  ExpectStandardStreamsUntouched();
}

// A DOOR32 node in dir with no bar delay, whose caller is connected: the
// caller's end in *caller; the board's end, for the door to inherit, returned.
int HandDownANewCaller(const ScratchDir& dir, int* caller) {
  WriteConfig(dir, {{3, "DOOR32.SYS"}, {6, "0"}});
  int board = -1;
  Connect(caller, &board);
  dir.Write("node1/door32.sys", Door32(board));
  return board;
}

// A board whose console is the door's standard input and output (a
// pseudo-terminal that is also its controlling terminal) hands the caller's
// connection down: with /S the view is on that console, since the line is
// not there. It shows the page, ALT-H there ends the door, and the caller's
// stream is what it is without the view.
TEST(HandedDownSocketWithView, ShowsThePageOnTheBoardsConsoleAndAltHEndsTheDoor) {
  std::string reference;
  {
    ScratchDir dir;
    int caller = -1;
    const int board = HandDownANewCaller(dir, &caller);
    const int nul = open("/dev/null", O_RDWR | O_CLOEXEC);
    const int fds[3] = {nul, nul, nul};
    ProgramProcess process;
    process.Start(dir.Path(), {"MyDoor", "ADOPT", "/D" + dir.Path() + "/node1"}, fds, -1);
    close(board);
    close(nul);
    SetNonBlocking(caller);
    PumpUntil(
        process, [&] { return reference.find(kPrompt) != std::string::npos; }, 10000,
        [&](int ms) { PollReadable({&caller}, ms, [&](int* fd) { Drain(*fd, reference); }); });
    ASSERT_NE(reference.find(kPrompt), std::string::npos);
    close(caller);
    process.Kill();
  }

  ScratchDir dir;
  int caller = -1;
  const int board = HandDownANewCaller(dir, &caller);
  int master = -1;
  int slave = -1;
  struct termios initial {};
  ASSERT_TRUE(OpenPty(&master, &slave, &initial));
  int err[2];
  ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
  const int fds[3] = {slave, slave, err[1]};
  ProgramProcess process;
  process.Start(dir.Path(), {"MyDoor", "ADOPT", "/D" + dir.Path() + "/node1", "/S"}, fds, slave);
  close(board);
  close(err[1]);
  int log = err[0];
  SetNonBlocking(caller);
  SetNonBlocking(log);
  SysopView view(80, 25);
  std::string callerBytes;
  std::string logBytes;
  const auto pump = [&](int ms) {
    PollReadable({&caller, &master, &log}, ms, [&](int* fd) {
      if (*fd == master) {
        std::string got;
        Drain(*fd, got, kNoLimit, true);
        view.Feed(got);
      } else {
        Drain(*fd, *fd == caller ? callerBytes : logBytes);
      }
    });
  };
  EXPECT_TRUE(PumpUntil(
      process,
      [&] {
        return callerBytes.find(kPrompt) != std::string::npos && view.Contains("To continue") &&
               view.RowUtf8(25).find("Time Left") != std::string::npos;
      },
      10000, pump))
      << logBytes;
  EXPECT_TRUE(view.Contains("Adopt the door: MyDoor"));
  EXPECT_EQ(callerBytes.substr(0, callerBytes.find(kPrompt)),
            reference.substr(0, reference.find(kPrompt)));
  ASSERT_EQ(write(master, "\x1bh", 2), 2);  // ALT-H
  PumpUntil(
      process, [] { return false; }, 5000, pump);
  EXPECT_EQ(process.status, 0);
  EXPECT_TRUE(view.Contains("User Hung up!  Returning to BBS!"));
  EXPECT_EQ(logBytes, "");
  struct termios after {};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_TRUE(SameModes(after, initial));
  for (int fd : {caller, master, slave, log}) {
    if (fd >= 0) {
      close(fd);
    }
  }
}

// A number that names no usable line falls back to standard input and
// output; when those are no line either the door needs its driver. A
// descriptor that is a regular file or /dev/null is never written to.
TEST(HandedDownHandle, ThatIsNoLineFallsBackAndIsNeverWrittenTo) {
  // 40 is a regular file, 41 /dev/null, 42 a directory: all inherited.
  for (const char* handle : {"77", "abc", "-1", "40", "41", "42", "2"}) {
    SCOPED_TRACE(handle);
    ScratchDir dir;
    WriteConfig(dir, {{3, "DOOR32.SYS"}, {6, "0"}});
    dir.Write("node1/door32.sys", droptext::Door32Sys({{1, "2"}, {2, handle}}));
    dir.Write("file", "");
    const int file = open((dir.Path() + "/file").c_str(), O_RDWR);
    ASSERT_GE(file, 0);
    const int at40 = fcntl(file, F_DUPFD, 40);
    ASSERT_EQ(at40, 40) << "descriptor 40 is taken in the test";
    close(file);
    const int nulAt = open("/dev/null", O_RDWR);
    const int dirAt = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(dup2(nulAt, 41), 41);
    ASSERT_EQ(dup2(dirAt, 42), 42);
    close(nulAt);
    close(dirAt);
    // Standard input and output are /dev/null: no line at all.
    ProgramProcess process;
    int err[2];
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    const int nul = open("/dev/null", O_RDWR | O_CLOEXEC);
    const int fds[3] = {nul, nul, err[1]};
    process.Start(dir.Path(), {"MyDoor", "ADOPT", "/D" + dir.Path() + "/node1"}, fds, -1);
    close(at40);
    close(41);
    close(42);
    close(nul);
    close(err[1]);
    std::string messages;
    int errFd = err[0];
    PumpUntil(
        process, [] { return false; }, 10000,
        [&](int ms) { PollReadable({&errFd}, ms, [&](int* fd) { Drain(*fd, messages); }); });
    if (errFd >= 0) {
      close(errFd);
    }
    EXPECT_EQ(process.status, 1);
    EXPECT_NE(messages.find("You need a FOSSIL DRIVER to run this DOOR!"), std::string::npos)
        << messages;
    EXPECT_EQ(ReadFile(dir.Path() + "/file"), "");
  }
}

// /T: a raw telnet socket on standard input and output, a fresh connection:
// the door offers SGA and ECHO first, takes the answers without replying,
// doubles a 0FFh it sends, and a key after the negotiation ends it.
TEST(RawTelnetSocket, DoorOffersItsOptionsFirstAndDoublesEvery0FFh) {
  ScratchDir dir;
  WriteConfig(dir, {{6, "0"}, {8, "x\xffy"}});
  dir.Write("node1/door.sys", droptext::DoorSys());
  CallerRun run(dir, {"MyDoor", "ADOPT", "/D" + dir.Path() + "/node1", "/T"},
                CallerLineKind::kSocket);
  ASSERT_TRUE(run.WaitForCaller(kPrompt)) << run.StderrBytes();
  const std::string& bytes = run.CallerBytes();
  EXPECT_EQ(bytes.substr(0, 6), "\xff\xfb\x03\xff\xfb\x01");  // WILL SGA, WILL ECHO
  EXPECT_NE(bytes.find("x\xff\xffy"), std::string::npos);
  const size_t before = bytes.size();
  run.Send(std::string("\xff\xfd\x03\xff\xfd\x01\r\0", 8));  // DO SGA, DO ECHO, Enter
  EXPECT_EQ(run.WaitExit(), 0) << run.StderrBytes();
  EXPECT_EQ(run.CallerBytes().find('\xff', before), std::string::npos);  // answers unanswered
}

}  // namespace
