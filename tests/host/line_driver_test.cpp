// The caller's line driver on real descriptors, called through its FOSSIL
// registers: socket pairs, pipes and pseudo-terminals stand in for the
// board's end of the line.
#include "platform/host/line_driver.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/hosted/fossil_port.h"

// Faults the kernel does not make on demand, for the degenerate-descriptor
// cases: a send that keeps answering "try again" although poll calls the
// socket writable, a poll that fails, flags that cannot be changed. Off,
// each call goes to the real one.
struct InjectedFaults {
  bool sendRefuses;
  bool pollFails;
  bool setFlagsFails;
  int sends;
  int polls;
};
InjectedFaults faults = {};

extern "C" ssize_t send(int fd, const void* buf, size_t n, int flags) {
  using Send = ssize_t (*)(int, const void*, size_t, int);
  static const Send real = reinterpret_cast<Send>(dlsym(RTLD_NEXT, "send"));
  ++faults.sends;
  if (faults.sendRefuses) {
    errno = EAGAIN;
    return -1;
  }
  return real(fd, buf, n, flags);
}

extern "C" int poll(struct pollfd* fds, nfds_t n, int timeoutMs) {
  using Poll = int (*)(struct pollfd*, nfds_t, int);
  static const Poll real = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "poll"));
  ++faults.polls;
  if (faults.pollFails) {
    errno = ENOMEM;
    return -1;
  }
  return real(fds, n, timeoutMs);
}

extern "C" int fcntl(int fd, int cmd, ...) {
  using Fcntl = int (*)(int, int, ...);
  static const Fcntl real = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, "fcntl"));
  va_list args;
  va_start(args, cmd);
  const long arg = va_arg(args, long);
  va_end(args);
  if (faults.setFlagsFails && cmd == F_SETFL) {
    errno = EPERM;
    return -1;
  }
  return real(fd, cmd, arg);
}

namespace {

constexpr uint32_t kLimitMs = 5u * 60u * 1000u;
constexpr int kEventMs = 2000;  // bound on waiting for something the kernel delivers

// Reads up to n bytes from fd, waiting at most kEventMs for each.
std::string ReadUpTo(int fd, size_t n) {
  std::string got;
  char buf[8192];
  while (got.size() < n) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kEventMs) <= 0) {
      break;
    }
    ssize_t k = read(fd, buf, std::min(sizeof buf, n - got.size()));
    if (k <= 0) {
      break;
    }
    got.append(buf, static_cast<size_t>(k));
  }
  return got;
}

bool Readable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeoutMs) > 0;
}

struct Pty {
  int master;
  int slave;
};

Pty OpenPty() {
  int m = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(m, 0);
  grantpt(m);
  unlockpt(m);
  int s = open(ptsname(m), O_RDWR | O_NOCTTY);
  EXPECT_GE(s, 0);
  return {m, s};
}

class CallerLine : public ::testing::Test {
 protected:
  void SetUp() override { signal(SIGPIPE, SIG_IGN); }
  void TearDown() override {
    faults = {};
    if (line_ != nullptr) {
      line_->Release();
    }
    for (int fd : fds_) {
      close(fd);
    }
  }

  // A driver made for the line on inFd/outFd; the one before is forgotten.
  void Use(int inFd, int outFd, uint32_t limitMs) {
    line_ = std::make_unique<LineDriver>(inFd, outFd, limitMs);
  }

  uint16_t Call(uint8_t ah, uint8_t al = 0, uint16_t cx = 0) {
    Registers r{MakeWord(ah, al), 0, cx, 0};
    FossilPortCall(line_.get(), &r);
    return r.ax;
  }
  bool Carrier() { return (Call(0x03) & 0x80) != 0; }
  bool CharReady() { return (Call(0x03) & 0x0100) != 0; }
  void Send(const std::string& s) {
    for (unsigned char c : s) {
      Call(0x01, c);
    }
  }

  int Keep(int fd) {
    fds_.push_back(fd);
    return fd;
  }
  // The line on one end of a socket pair; returns the board's end.
  int UseSocketPair(int type = SOCK_STREAM, uint32_t limitMs = kLimitMs) {
    int sv[2];
    EXPECT_EQ(socketpair(AF_UNIX, type, 0, sv), 0);
    Use(Keep(sv[0]), sv[0], limitMs);
    return Keep(sv[1]);
  }
  // The line on two pipes; the board writes *toDoor and reads *fromDoor.
  void UsePipes(int* toDoor, int* fromDoor) {
    int in[2];
    int out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    Use(Keep(in[0]), Keep(out[1]), kLimitMs);
    *toDoor = Keep(in[1]);
    *fromDoor = Keep(out[0]);
  }
  // The line on a pseudo-terminal's slave; returns the master.
  int UsePty(Pty* p = nullptr) {
    Pty pty = OpenPty();
    Use(Keep(pty.slave), pty.slave, kLimitMs);
    if (p != nullptr) {
      *p = pty;
    }
    return Keep(pty.master);
  }
  // What the program's waits do: sleep until the line has input, then take it.
  void WaitAndPump() {
    Readable(line_->InputFd(), kEventMs);
    line_->Pump(true, false);
  }

  std::unique_ptr<LineDriver> line_;
  std::vector<int> fds_;
};

// ---- presence

TEST_F(CallerLine, AnswersOnlyWhenBothEndsAreALine) {
  struct PresenceCase {
    const char* line;
    std::function<void()> putInPlace;
    bool present;
  };
  const auto useBothEnds = [this](int fd) { Use(fd, fd, kLimitMs); };
  const PresenceCase cases[] = {
      {"socketpair", [this] { UseSocketPair(); }, true},
      {"pipes",
       [this] {
         int a;
         int b;
         UsePipes(&a, &b);
       },
       true},
      {"pty", [this] { UsePty(); }, true},
      {"devnull", [&] { useBothEnds(Keep(open("/dev/null", O_RDWR))); }, false},
      {"regular",
       [&] {
         char path[] = "/tmp/vrasko-line-XXXXXX";
         const int fd = Keep(mkstemp(path));
         unlink(path);
         useBothEnds(fd);
       },
       false},
      {"closed",
       [&] {
         const int fd = open("/dev/null", O_RDONLY);
         close(fd);
         useBothEnds(fd);
       },
       false},
      {"pipe ends swapped",
       [this] {
         int p[2];
         ASSERT_EQ(pipe(p), 0);
         Use(Keep(p[1]), Keep(p[0]), kLimitMs);
       },
       false},
  };
  for (const PresenceCase& c : cases) {
    c.putInPlace();
    EXPECT_EQ(Call(0x04) == 0x1954, c.present) << c.line;
    EXPECT_EQ(Carrier(), c.present) << c.line;
    EXPECT_EQ(line_->InputFd() >= 0, c.present) << c.line;
    line_->Release();
  }
}

TEST_F(CallerLine, WithoutADriverSendingDoesNothing) {
  int fd = Keep(open("/dev/null", O_RDWR));
  Use(fd, fd, kLimitMs);
  ASSERT_NE(Call(0x04), 0x1954);
  Send("hello");
  EXPECT_FALSE(line_->WantsWrite());
  EXPECT_EQ(Call(0x02) & 0x8000, 0x8000);
}

// ---- output

TEST_F(CallerLine, OutputGoesOutInBufferFullsAndBeforeAWait) {
  int peer = UseSocketPair(SOCK_SEQPACKET);  // one packet per write call
  ASSERT_EQ(Call(0x04), 0x1954);
  std::string text;
  for (int i = 0; i < 10000; ++i) {
    text += static_cast<char>(i * 7);  // every byte value, NUL and 0FFh included
  }
  Send(text);
  std::vector<size_t> writes;
  std::string got;
  char buf[8192];
  while (Readable(peer, 0)) {
    ssize_t n = recv(peer, buf, sizeof buf, 0);
    ASSERT_GT(n, 0);
    writes.push_back(static_cast<size_t>(n));
    got.append(buf, static_cast<size_t>(n));
  }
  EXPECT_EQ(writes, (std::vector<size_t>{4096, 4096}));
  EXPECT_TRUE(line_->WantsWrite());

  // A status call leaves the rest for the wait, which writes it in one go.
  EXPECT_EQ(Call(0x03) & 0x6000, 0x2000);
  EXPECT_FALSE(Readable(peer, 0));
  line_->Flush();
  EXPECT_EQ(Call(0x03) & 0x6000, 0x6000);
  ssize_t n = recv(peer, buf, sizeof buf, MSG_DONTWAIT);
  ASSERT_EQ(n, 10000 - 8192);
  got.append(buf, static_cast<size_t>(n));
  EXPECT_EQ(got, text);
  EXPECT_FALSE(line_->WantsWrite());
  EXPECT_EQ(line_->Activity(), 10000u);
}

TEST_F(CallerLine, SmallOutputWaitsForTheFlush) {
  int peer = UseSocketPair();
  ASSERT_EQ(Call(0x04), 0x1954);
  uint16_t ax = Call(0x01, 'x');
  EXPECT_EQ(ax & 0x6000, 0x2000);  // room, but not empty
  EXPECT_FALSE(Readable(peer, 0));
  line_->Flush();
  EXPECT_EQ(ReadUpTo(peer, 1), "x");
}

TEST_F(CallerLine, PurgeDiscardsWhatIsBuffered) {
  int peer = UseSocketPair();
  ASSERT_EQ(Call(0x04), 0x1954);
  Send("gone");
  Call(0x09);
  Send("kept");
  Call(0x08);
  EXPECT_EQ(ReadUpTo(peer, 4), "kept");
  EXPECT_FALSE(Readable(peer, 0));
}

TEST_F(CallerLine, DeinitDeliversWhatIsBuffered) {
  int peer = UseSocketPair();
  ASSERT_EQ(Call(0x04), 0x1954);
  Send("\x1b[0m");
  Call(0x05);
  EXPECT_EQ(ReadUpTo(peer, 4), "\x1b[0m");
  EXPECT_FALSE(Carrier());
}

// ---- input

TEST_F(CallerLine, ReceivesBytesUnchangedInOrder) {
  int peer = UseSocketPair();
  ASSERT_EQ(Call(0x04), 0x1954);
  const std::string keys("a\0\xff\r", 4);
  ASSERT_EQ(write(peer, keys.data(), keys.size()), 4);
  WaitAndPump();
  std::string got;
  while (CharReady()) {
    uint16_t ax = Call(0x02);
    ASSERT_EQ(ax >> 8, 0);
    got += static_cast<char>(ax & 0xFF);
  }
  EXPECT_EQ(got, keys);
  EXPECT_EQ(Call(0x02), 0x8000);  // nothing waits
  EXPECT_EQ(line_->Activity(), 4u);
}

TEST_F(CallerLine, ReceiveCallReadsTheLineItself) {
  int peer = UseSocketPair();
  ASSERT_EQ(Call(0x04), 0x1954);
  ASSERT_EQ(write(peer, "k", 1), 1);
  EXPECT_EQ(Call(0x02), 'k');
}

// ---- hang-ups

TEST_F(CallerLine, AHangUpIsALostCarrierThatNeverSpins) {
  // Each way puts a line in place, opens the driver and hangs up.
  const auto closePeer = [this](int fd) {
    close(fd);
    fds_.erase(std::find(fds_.begin(), fds_.end(), fd));
  };
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"socket closed",
       [&] {
         const int peer = UseSocketPair();
         ASSERT_EQ(Call(0x04), 0x1954);
         closePeer(peer);
         WaitAndPump();
       }},
      {"socket peer shut down",
       [&] {
         const int peer = UseSocketPair();
         ASSERT_EQ(Call(0x04), 0x1954);
         shutdown(peer, SHUT_RDWR);
         WaitAndPump();
       }},
      {"input pipe closed",
       [&] {
         int toDoor;
         int fromDoor;
         UsePipes(&toDoor, &fromDoor);
         ASSERT_EQ(Call(0x04), 0x1954);
         closePeer(toDoor);
         WaitAndPump();
       }},
      {"output pipe closed",
       [&] {
         int toDoor;
         int fromDoor;
         UsePipes(&toDoor, &fromDoor);
         ASSERT_EQ(Call(0x04), 0x1954);
         closePeer(fromDoor);
         Send("x");
         line_->Flush();  // EPIPE
       }},
      {"pty closed",
       [&] {
         const int master = UsePty();
         ASSERT_EQ(Call(0x04), 0x1954);
         Call(0x00, 0x03);
         closePeer(master);
         WaitAndPump();
       }},
      {"SIGHUP",
       [&] {
         UseSocketPair();
         ASSERT_EQ(Call(0x04), 0x1954);
         line_->HangUp();
       }},
  };
  for (const auto& [how, hangUp] : ways) {
    hangUp();
    EXPECT_FALSE(Carrier()) << how;
    EXPECT_FALSE(Carrier()) << how;
    EXPECT_EQ(line_->InputFd(), -1) << how;  // the waits stop watching it
    EXPECT_EQ(line_->OutputFd(), -1) << how;
    Send(std::string(10000, 'z'));  // returns at once, output dropped
    EXPECT_FALSE(line_->WantsWrite()) << how;
    line_->Release();
    for (int fd : fds_) {
      close(fd);
    }
    fds_.clear();
  }
}

// ---- lowering DTR

TEST_F(CallerLine, LowerDtrOnASocketFlushesThenHangsUp) {
  int peer = UseSocketPair();
  ASSERT_EQ(Call(0x04), 0x1954);
  Send("bye");
  Call(0x06, 0);
  EXPECT_FALSE(Carrier());
  EXPECT_EQ(ReadUpTo(peer, 100), "bye");  // then end of file
  char c;
  EXPECT_EQ(read(peer, &c, 1), 0);
}

TEST_F(CallerLine, LowerDtrBeforeTheDriverWasOpenedTouchesNothing) {
  // The sysop's hang-up key in local mode: no 04h came, and the descriptors
  // may be the sysop's own terminal.
  int peer = UseSocketPair();
  Call(0x06, 0);
  ASSERT_EQ(Call(0x04), 0x1954);
  EXPECT_TRUE(Carrier());
  Send("still here");
  Call(0x08);
  EXPECT_EQ(ReadUpTo(peer, 10), "still here");
}

TEST_F(CallerLine, LowerDtrOnPipesClosesBothAndKeepsTheDescriptorsTaken) {
  int toDoor;
  int fromDoor;
  UsePipes(&toDoor, &fromDoor);
  ASSERT_EQ(Call(0x04), 0x1954);
  Send("bye");
  Call(0x06, 0);
  EXPECT_FALSE(Carrier());
  EXPECT_EQ(ReadUpTo(fromDoor, 100), "bye");
  char c;
  EXPECT_EQ(read(fromDoor, &c, 1), 0);
  EXPECT_EQ(write(toDoor, "k", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  // The descriptors now hold /dev/null, not a free slot or the old pipe.
  int nul = Keep(open("/dev/null", O_RDONLY));
  Use(fds_[0], fds_[1], kLimitMs);
  EXPECT_TRUE(line_->ServesFile(nul));
}

TEST_F(CallerLine, LowerDtrOnAPtyLetsTheBoardSeeTheHangUp) {
  Pty pty;
  int master = UsePty(&pty);
  ASSERT_EQ(Call(0x04), 0x1954);
  Call(0x00, 0x03);
  Send("bye");
  Call(0x06, 0);
  EXPECT_FALSE(Carrier());
  EXPECT_EQ(ReadUpTo(master, 100), "bye");
  char c;
  EXPECT_LE(read(master, &c, 1), 0);  // EIO: no slave left open
}

// ---- terminal settings

struct RateCase {
  uint8_t ah;
  uint8_t al;
  uint8_t cl;
  speed_t speed;
};

TEST_F(CallerLine, SetsRateAndRawEightBitsOnATerminalAndRestoresThem) {
  const RateCase cases[] = {
      {0x00, 0x43, 0, B300},    {0x00, 0x63, 0, B600},   {0x00, 0x83, 0, B1200},
      {0x00, 0xA3, 0, B2400},   {0x00, 0xC3, 0, B4800},  {0x00, 0xE3, 0, B9600},
      {0x00, 0x03, 0, B19200},  {0x00, 0x23, 0, B38400}, {0x1E, 0, 0x82, B57600},
      {0x1E, 0, 0x84, B115200},
  };
  for (const RateCase& c : cases) {
    Pty pty;
    int master = UsePty(&pty);
    termios before{};
    ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
    int flagsBefore = fcntl(pty.slave, F_GETFL);
    ASSERT_EQ(Call(0x04), 0x1954);
    Call(c.ah, c.al, MakeWord(3, c.cl));

    termios t{};
    ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), c.speed) << int(c.al) << " " << int(c.cl);
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));

    // Raw: line ends and every byte value pass both ways unchanged.
    const std::string bytes("\r\n\x00\xff\x03", 5);
    Send(bytes);
    line_->Flush();
    EXPECT_EQ(ReadUpTo(master, 5), bytes);
    ASSERT_EQ(write(master, bytes.data(), 5), 5);
    std::string got;
    for (int i = 0; i < 50 && got.size() < 5; ++i) {
      WaitAndPump();
      while (CharReady()) {
        got += static_cast<char>(Call(0x02) & 0xFF);
      }
    }
    EXPECT_EQ(got, bytes);

    Call(0x05);
    termios after{};
    ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
    EXPECT_EQ(fcntl(pty.slave, F_GETFL), flagsBefore);
    line_->Release();
  }
}

TEST_F(CallerLine, RateCallsLeaveOtherLinesAlone) {
  int toDoor;
  int fromDoor;
  UsePipes(&toDoor, &fromDoor);
  ASSERT_EQ(Call(0x04), 0x1954);
  EXPECT_NE(Call(0x00, 0x03) & 0x80, 0);  // status back, carrier on
  EXPECT_NE(Call(0x1E, 0, 0x84) & 0x80, 0);
}

// ---- identity

TEST_F(CallerLine, KnowsItsOwnLineByFileNotByNumber) {
  Pty pty;
  UsePty(&pty);
  int again = Keep(open(ptsname(pty.master), O_RDWR | O_NOCTTY));
  int copy = Keep(dup(pty.slave));
  Pty other = OpenPty();
  Keep(other.master);
  Keep(other.slave);
  EXPECT_TRUE(line_->ServesFile(pty.slave));
  EXPECT_TRUE(line_->ServesFile(again));
  EXPECT_TRUE(line_->ServesFile(copy));
  EXPECT_FALSE(line_->ServesFile(other.slave));
  EXPECT_FALSE(line_->ServesFile(pty.master));
  EXPECT_FALSE(line_->ServesFile(-1));
}

// ---- a caller who stops reading, a caller who floods

void FillSocket(int fd) {
  const std::string chunk(65536, 'f');
  while (send(fd, chunk.data(), chunk.size(), MSG_DONTWAIT) > 0) {
  }
}

TEST_F(CallerLine, StalledOutputKeepsTheCarrierUntilTheLimit) {
  int peer = UseSocketPair();
  ASSERT_EQ(Call(0x04), 0x1954);
  FillSocket(fds_[0]);
  Send("x");
  line_->Flush();
  EXPECT_TRUE(Carrier());  // the flush took nothing, the limit is far
  EXPECT_TRUE(line_->WantsWrite());
  // A quiet wait is due back when the limit runs out, not at its next turn.
  EXPECT_GT(line_->DueInMs(), static_cast<int>(kLimitMs) - kEventMs);
  EXPECT_LE(line_->DueInMs(), static_cast<int>(kLimitMs));
  // The caller reads again: the waits hand the line over when it is writable.
  char buf[65536];
  while (recv(peer, buf, sizeof buf, MSG_DONTWAIT) > 0) {
  }
  line_->Pump(false, true);
  EXPECT_FALSE(line_->WantsWrite());
  EXPECT_EQ(line_->DueInMs(), -1);
  EXPECT_TRUE(Carrier());
}

TEST_F(CallerLine, OutputStalledForTheLimitIsALostCarrier) {
  UseSocketPair(SOCK_STREAM, 0);  // the limit passes at the first stall
  ASSERT_EQ(Call(0x04), 0x1954);
  FillSocket(fds_[0]);
  Send(std::string(1 << 20, 'y'));  // would wait for room forever
  EXPECT_FALSE(Carrier());
  EXPECT_FALSE(line_->WantsWrite());
  Call(0x08);  // a flush of a dead line returns at once
}

TEST_F(CallerLine, ARequestToEndGivesStalledOutputUpAfterAShortGrace) {
  UseSocketPair(SOCK_STREAM, 60000);  // a stall limit far beyond the grace
  ASSERT_EQ(Call(0x04), 0x1954);
  FillSocket(fds_[0]);
  Send("x");
  EXPECT_TRUE(Carrier());  // the line waits for its caller
  line_->EndRequested();
  const auto start = std::chrono::steady_clock::now();
  Send(std::string(8192, 'z'));  // a transmit that waits for room
  Call(0x08);                    // and the exit's flush
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(Carrier());
  EXPECT_FALSE(line_->WantsWrite());
  // Not a measure of speed: without the request both waits last the minute.
  EXPECT_LT(waited, std::chrono::seconds(10));
}

TEST_F(CallerLine, AFloodWhileOutputWaitsNeverDeadlocks) {
  int peer = UseSocketPair(SOCK_STREAM, 20000);
  ASSERT_EQ(Call(0x04), 0x1954);
  std::string flood(1 << 20, '\0');
  unsigned seed = 12345;
  for (char& c : flood) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  const std::string text(2 << 20, 'o');
  std::string got;
  // The caller writes its whole flood before it reads a byte.
  std::thread caller([&] {
    size_t off = 0;
    while (off < flood.size()) {
      ssize_t n = write(peer, flood.data() + off, flood.size() - off);
      if (n <= 0) {
        return;
      }
      off += static_cast<size_t>(n);
    }
    got = ReadUpTo(peer, text.size());
  });
  Send(text);
  Call(0x08);
  bool carrier = Carrier();
  // Input beyond the receive buffer was dropped, so what was kept is the
  // start of the flood.
  std::string kept;
  while (kept.size() < 4096 && CharReady()) {
    kept += static_cast<char>(Call(0x02) & 0xFF);
  }
  shutdown(fds_[0], SHUT_RDWR);  // frees a caller stuck in write if the door failed
  caller.join();
  EXPECT_TRUE(carrier);
  EXPECT_EQ(got.size(), text.size());
  EXPECT_EQ(kept.size(), 4096u);
  EXPECT_EQ(kept, flood.substr(0, kept.size()));
}

// ---- degenerate descriptors

TEST_F(CallerLine, OutputThatWaitsCalledWritableButThatTakesNothingIsPutOff) {
  UseSocketPair(SOCK_STREAM, 300);
  ASSERT_EQ(Call(0x04), 0x1954);
  faults.sendRefuses = true;
  Send("x");
  line_->Flush();
  ASSERT_TRUE(line_->WantsWrite());
  // A wait called the line writable and the write took nothing: the waits
  // leave its output out until the retry is due, so they cannot spin.
  line_->Pump(false, true);
  EXPECT_FALSE(line_->WantsWrite());
  EXPECT_GE(line_->DueInMs(), 0);
  EXPECT_LE(line_->DueInMs(), 500);
  EXPECT_TRUE(Carrier());
}

// A transmit that waits for room on such a line, or with a poll that keeps
// failing, backs off and ends at the stall limit (300 ms here) as a lost
// carrier. The calls are counted: a spinning wait makes thousands.
TEST_F(CallerLine, AWaitForRoomBacksOffOnADegenerateLineAndEndsAtTheStallLimit) {
  for (const bool pollFails : {false, true}) {
    SCOPED_TRACE(pollFails ? "poll fails" : "send refuses");
    UseSocketPair(SOCK_STREAM, 300);
    ASSERT_EQ(Call(0x04), 0x1954);
    FillSocket(fds_[0]);
    faults = {};
    faults.sendRefuses = !pollFails;
    faults.pollFails = pollFails;
    Send(std::string(8192, 'z'));
    EXPECT_FALSE(Carrier());
    EXPECT_LT(faults.sends, 100);
    EXPECT_LT(faults.polls, 100);
    faults = {};
    line_->Release();
    for (int fd : fds_) {
      close(fd);
    }
    fds_.clear();
  }
}

// Flags that cannot be changed leave a pipe blocking: the line must then
// read only what poll shows, or a status call would wait in read for good.
// A helper frees such a read after kEventMs, which then shows as a key.
TEST_F(CallerLine, ALineThatStaysBlockingIsNeverWaitedOnInARead) {
  int toDoor;
  int fromDoor;
  UsePipes(&toDoor, &fromDoor);
  faults.setFlagsFails = true;
  ASSERT_EQ(Call(0x04), 0x1954);
  faults.setFlagsFails = false;
  std::atomic<bool> returned{false};
  std::thread rescue([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventMs);
    while (!returned && std::chrono::steady_clock::now() < until) {
      std::this_thread::yield();
    }
    if (!returned) {
      (void)!write(toDoor, "!", 1);
    }
  });
  const bool ready = CharReady();
  const uint16_t got = Call(0x02);
  returned = true;
  rescue.join();
  EXPECT_FALSE(ready);
  EXPECT_EQ(got, 0x8000);
  // The line still works both ways.
  ASSERT_EQ(write(toDoor, "k", 1), 1);
  WaitAndPump();
  EXPECT_EQ(Call(0x02), 'k');
  Send("out");
  Call(0x08);
  EXPECT_EQ(ReadUpTo(fromDoor, 3), "out");
}

// The same for writes: a pseudo-terminal that stayed blocking and is nearly
// full takes output in pieces poll promises room for, so a flush returns at
// once with what fitted. A helper frees a write stuck in the kernel after
// kEventMs, which the test then sees.
TEST_F(CallerLine, ALineThatStaysBlockingIsNeverWaitedOnInAWrite) {
  Pty pty;
  const int master = UsePty(&pty);
  faults.setFlagsFails = true;
  ASSERT_EQ(Call(0x04), 0x1954);
  faults.setFlagsFails = false;
  Call(0x00, 0x03);  // raw: every byte as it is
  const int filler = Keep(open(ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK));
  ASSERT_GE(filler, 0);
  const std::string chunk(256, 'f');
  while (write(filler, chunk.data(), chunk.size()) > 0) {
  }
  char some[16];
  ASSERT_GT(read(master, some, sizeof some), 0);  // a little room, far less than the output
  std::atomic<bool> returned{false};
  std::atomic<bool> rescued{false};
  std::thread rescue([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventMs);
    while (!returned && std::chrono::steady_clock::now() < until) {
      std::this_thread::yield();
    }
    if (!returned) {
      rescued = true;
      char buf[65536];
      while (Readable(master, 100) && read(master, buf, sizeof buf) > 0) {
      }
    }
  });
  Send(std::string(3000, 'w'));
  line_->Flush();
  returned = true;
  rescue.join();
  EXPECT_FALSE(rescued);
  EXPECT_GT(line_->OutputQueued(), 0u);  // the rest waits for the caller
  EXPECT_TRUE(Carrier());
  Call(0x09);  // nobody will read it
}

// ---- a descriptor handed down, and telnet on the line

// The board's descriptor is taken only when it is inherited, open both ways
// and a terminal or a connected socket whose peer is there; the descriptors
// the driver was made with are then left alone. What is refused says why.
TEST_F(CallerLine, TakesAHandedDownDescriptorOnlyWhenItIsAnInheritedLine) {
  struct HandleCase {
    const char* what;
    std::function<int()> open;
    HandedDownFault fault;
  };
  const auto inheritedPair = [this] {
    int sv[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    Keep(sv[1]);
    return Keep(sv[0]);
  };
  const auto loopback = [] {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
  };
  const HandleCase cases[] = {
      {"socket", inheritedPair, HandedDownFault::kNone},
      {"connected datagram socket",
       [this] {
         int sv[2];
         EXPECT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, sv), 0);
         Keep(sv[1]);
         return Keep(sv[0]);
       },
       HandedDownFault::kNone},
      {"pty",
       [this] {
         const Pty pty = OpenPty();
         Keep(pty.master);
         return Keep(pty.slave);
       },
       HandedDownFault::kNone},
      {"own socket (close-on-exec)",
       [this] {
         int sv[2];
         EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
         Keep(sv[1]);
         return Keep(sv[0]);
       },
       HandedDownFault::kCloseOnExec},
      {"socket whose peer is gone",
       [this] {
         int sv[2];
         EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
         close(sv[1]);
         return Keep(sv[0]);
       },
       HandedDownFault::kNotConnectedLine},
      {"listening socket",
       [this, loopback] {
         const int fd = Keep(socket(AF_INET, SOCK_STREAM, 0));
         sockaddr_in addr = loopback();
         EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         EXPECT_EQ(listen(fd, 1), 0);
         return fd;
       },
       HandedDownFault::kNotConnectedLine},
      {"unconnected datagram socket",
       [this, loopback] {
         const int fd = Keep(socket(AF_INET, SOCK_DGRAM, 0));
         sockaddr_in addr = loopback();
         EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         return fd;
       },
       HandedDownFault::kNotConnectedLine},
      {"fifo open both ways",
       [this] {
         char path[] = "/tmp/vrasko-line-XXXXXX";
         EXPECT_NE(mkdtemp(path), nullptr);
         const std::string fifo = std::string(path) + "/fifo";
         EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
         const int fd = Keep(open(fifo.c_str(), O_RDWR));
         unlink(fifo.c_str());
         rmdir(path);
         return fd;
       },
       HandedDownFault::kNotConnectedLine},
      {"devnull", [this] { return Keep(open("/dev/null", O_RDWR)); },
       HandedDownFault::kNotConnectedLine},
      {"directory", [this] { return Keep(open("/tmp", O_RDONLY | O_DIRECTORY)); },
       HandedDownFault::kNotBothWays},
      {"regular",
       [this] {
         char path[] = "/tmp/vrasko-line-XXXXXX";
         const int fd = Keep(mkstemp(path));
         unlink(path);
         return fd;
       },
       HandedDownFault::kNotConnectedLine},
      {"pipe read end",
       [this] {
         int p[2];
         EXPECT_EQ(pipe(p), 0);
         Keep(p[1]);
         return Keep(p[0]);
       },
       HandedDownFault::kNotBothWays},
      {"closed", [] { return 987; }, HandedDownFault::kNotOpen},
      {"negative", [] { return -5; }, HandedDownFault::kNotOpen},
  };
  for (const HandleCase& c : cases) {
    int toDoor;
    int fromDoor;
    UsePipes(&toDoor, &fromDoor);
    const int fd = c.open();
    const bool taken = c.fault == HandedDownFault::kNone;
    EXPECT_EQ(HandedDownLineFault(fd), c.fault) << c.what;
    EXPECT_EQ(line_->UseHandedDown(fd), taken) << c.what;
    EXPECT_EQ(line_->ServesFile(fd), taken) << c.what;
    ASSERT_EQ(Call(0x04), 0x1954) << c.what;
    EXPECT_EQ(line_->InputFd() == fd, taken) << c.what;
    line_->Release();
  }
  // Once the line is open it stays where it is.
  UseSocketPair();
  ASSERT_EQ(Call(0x04), 0x1954);
  EXPECT_FALSE(line_->UseHandedDown(inheritedPair()));
}

// A telnet client's stream in pieces split inside commands: only the
// caller's bytes are received, requests are answered, 0FFh goes out doubled.
TEST_F(CallerLine, TelnetIsDecodedBelowTheFossilCalls) {
  int peer = UseSocketPair();
  line_->UseTelnet(false);
  ASSERT_EQ(Call(0x04), 0x1954);
  const std::string pieces[] = {std::string("a\xff", 2),
                                std::string("\xfd", 1),
                                std::string("\x01\xff\xfa\x1f\x00", 5),
                                std::string("\x50\xff\xf0\xff\xff", 5),
                                std::string("b\r", 2),
                                std::string("\0c\r\n", 4)};
  std::string got;
  for (const std::string& piece : pieces) {
    ASSERT_EQ(write(peer, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
    WaitAndPump();
    while (CharReady()) {
      got += static_cast<char>(Call(0x02) & 0xFF);
    }
  }
  EXPECT_EQ(got, std::string("a\xff"
                             "b\rc\r",
                             6));
  Send("x\xffy");
  Call(0x08);
  // WILL ECHO answers DO ECHO; then the door's own bytes.
  EXPECT_EQ(ReadUpTo(peer, 7), std::string("\xff\xfb\x01x\xff\xffy", 7));
}

TEST_F(CallerLine, TelnetOffersItsOptionsOnlyOnAConnectionOfItsOwn) {
  int peer = UseSocketPair();
  line_->UseTelnet(true);
  ASSERT_EQ(Call(0x04), 0x1954);
  Call(0x08);
  EXPECT_EQ(ReadUpTo(peer, 6), "\xff\xfb\x03\xff\xfb\x01");  // WILL SGA, WILL ECHO

  int toDoor;
  int fromDoor;
  UsePipes(&toDoor, &fromDoor);
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  Keep(sv[1]);
  line_->UseTelnet(true);
  ASSERT_TRUE(line_->UseHandedDown(Keep(sv[0])));
  ASSERT_EQ(Call(0x04), 0x1954);
  Send("k");
  Call(0x08);
  EXPECT_EQ(ReadUpTo(sv[1], 1), "k");
  EXPECT_FALSE(Readable(sv[1], 0));
}

// A client that floods requests and reads nothing: the answers that find no
// room are dropped whole, and the line stays within its buffers.
TEST_F(CallerLine, ATelnetFloodOfRequestsKeepsTheLineBounded) {
  int peer = UseSocketPair();
  line_->UseTelnet(false);
  ASSERT_EQ(Call(0x04), 0x1954);
  std::string requests;
  for (int i = 0; i < 20000; ++i) {
    requests += std::string("\xff\xfd", 2) + static_cast<char>(0x20 + i % 64);  // DO <option>
  }
  FillSocket(line_->OutputFd());  // the client reads nothing
  size_t sent = 0;
  while (sent < requests.size()) {
    const ssize_t n = send(peer, requests.data() + sent, requests.size() - sent, MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    }
    line_->Pump(true, true);
    EXPECT_LE(line_->OutputQueued(), LineDriver::kTxSize);
    EXPECT_EQ(line_->OutputQueued() % 3, 0u);
    EXPECT_FALSE(CharReady());
  }
  EXPECT_TRUE(Carrier());
  Call(0x09);  // nothing left to wait for at the release
}

}  // namespace
