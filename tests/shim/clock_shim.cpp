// A faked clock for runs of the built program, preloaded (LD_PRELOAD).
//
// Time is virtual and moves only when the program waits: a poll that finds
// nothing ready returns at once and adds its timeout, a sleep adds its
// length. Every monotonic clock reads that virtual time, so a five-minute
// limit passes in a moment of real time and at the same virtual instant in
// every run. The wall clock (CLOCK_REALTIME, gettimeofday, time) advances
// with it from a chosen start and can be stepped at a chosen virtual second;
// local time follows TZ as usual, so a daylight-saving change comes by itself.
//
// Set by the environment:
//   VRASKO_FAKE_WALL      the wall clock at the start, in seconds since 1970
//   VRASKO_FAKE_STEP      "at:by": at virtual second `at` the wall clock moves
//                         by `by` seconds (negative: back)
//   VRASKO_FAKE_END       a file that gets the virtual milliseconds at exit
//   VRASKO_FAKE_REFUSE    "1": every send answers "try again" although poll
//                         calls the socket writable
//   VRASKO_FAKE_PPOLL_FAILS  "ENOMEM" or "EINTR": every ppoll fails so, at
//                         once (a plain sleep still passes virtual time)
//   VRASKO_FAKE_SLOW_READER  "1": a wait for room that the reader does not
//                         answer within a real moment passes its whole
//                         timeout in virtual time, as a quiet wait does: the
//                         reader is slower than any limit of the program
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

namespace {

// The monotonic clock starts here, as a booted machine's would not be at 0.
constexpr long long kMonotonicBaseMs = 1000000;

struct FakeClock {
  bool ready;
  long long virtualMs;
  long long wallStartMs;
  long long stepAtMs;
  long long stepByMs;
  bool refuseSends;
  bool slowReader;
  int ppollErrno;  // 0: ppoll works
  const char* endFile;
};

FakeClock fake = {};

void Setup() {
  if (fake.ready) {
    return;
  }
  fake.ready = true;
  const char* wall = getenv("VRASKO_FAKE_WALL");
  fake.wallStartMs = wall != nullptr ? atoll(wall) * 1000 : 0;
  fake.stepAtMs = -1;
  long long at = 0;
  long long by = 0;
  const char* step = getenv("VRASKO_FAKE_STEP");
  if (step != nullptr && sscanf(step, "%lld:%lld", &at, &by) == 2) {
    fake.stepAtMs = at * 1000;
    fake.stepByMs = by * 1000;
  }
  const char* refuse = getenv("VRASKO_FAKE_REFUSE");
  fake.refuseSends = refuse != nullptr && refuse[0] == '1';
  const char* slow = getenv("VRASKO_FAKE_SLOW_READER");
  fake.slowReader = slow != nullptr && slow[0] == '1';
  const char* fails = getenv("VRASKO_FAKE_PPOLL_FAILS");
  if (fails != nullptr) {
    fake.ppollErrno = fails[0] == 'E' && fails[1] == 'N' ? ENOMEM : (fails[0] != 0 ? EINTR : 0);
  }
  fake.endFile = getenv("VRASKO_FAKE_END");
}

long long WallMs() {
  Setup();
  long long ms = fake.wallStartMs + fake.virtualMs;
  if (fake.stepAtMs >= 0 && fake.virtualMs >= fake.stepAtMs) {
    ms += fake.stepByMs;
  }
  return ms;
}

void Advance(long long ms) {
  Setup();
  if (ms > 0) {
    fake.virtualMs += ms;
  }
}

void Fill(struct timespec* ts, long long ms) {
  ts->tv_sec = static_cast<time_t>(ms / 1000);
  ts->tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
}

template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

__attribute__((destructor)) void WriteEnd() {
  if (fake.endFile == nullptr) {
    return;
  }
  const int fd = open(fake.endFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0) {
    char text[32];
    const int n = snprintf(text, sizeof text, "%lld\n", fake.virtualMs);
    (void)!write(fd, text, static_cast<size_t>(n));
    close(fd);
  }
}

}  // namespace

extern "C" int clock_gettime(clockid_t id, struct timespec* ts) {
  switch (id) {
    case CLOCK_REALTIME:
    case CLOCK_REALTIME_COARSE:
      Fill(ts, WallMs());
      return 0;
    case CLOCK_MONOTONIC:
    case CLOCK_MONOTONIC_COARSE:
    case CLOCK_MONOTONIC_RAW:
    case CLOCK_BOOTTIME:
      Setup();
      Fill(ts, kMonotonicBaseMs + fake.virtualMs);
      return 0;
    default:
      return Real<int (*)(clockid_t, struct timespec*)>("clock_gettime")(id, ts);
  }
}

extern "C" int gettimeofday(struct timeval* tv, void*) {
  const long long ms = WallMs();
  tv->tv_sec = static_cast<time_t>(ms / 1000);
  tv->tv_usec = static_cast<suseconds_t>(ms % 1000) * 1000;
  return 0;
}

extern "C" time_t time(time_t* out) {
  const time_t now = static_cast<time_t>(WallMs() / 1000);
  if (out != nullptr) {
    *out = now;
  }
  return now;
}

namespace {

// A wait for room to write is for the reader at the other end, which runs in
// real time: it waits in real time (a little at most) and virtual time stands
// still, so a reader that keeps up late never makes the program's time pass
// (unless VRASKO_FAKE_SLOW_READER says the reader is the slow one). Both polls of the program go
// through here; mask is ppoll's (nullptr for poll), so a signal let in for the wait still ends it.
int FakePoll(struct pollfd* fds, nfds_t n, int timeoutMs, const sigset_t* mask) {
  using Ppoll = int (*)(struct pollfd*, nfds_t, const struct timespec*, const sigset_t*);
  Setup();
  struct timespec limit = {0, 0};
  const int ready = Real<Ppoll>("ppoll")(fds, n, &limit, mask);
  if (ready != 0 || timeoutMs == 0) {
    return ready;
  }
  for (nfds_t i = 0; i < n; ++i) {
    if (fds[i].fd >= 0 && (fds[i].events & POLLOUT) != 0) {
      Fill(&limit, timeoutMs < 0 || timeoutMs > 20 ? 20 : timeoutMs);
      const int answered = Real<Ppoll>("ppoll")(fds, n, &limit, mask);
      if (answered == 0 && fake.slowReader) {
        Advance(timeoutMs < 0 ? 1000 : timeoutMs);
      }
      return answered;
    }
  }
  Advance(timeoutMs < 0 ? 1000 : timeoutMs);
  return 0;
}

}  // namespace

extern "C" int poll(struct pollfd* fds, nfds_t n, int timeoutMs) {
  return FakePoll(fds, n, timeoutMs, nullptr);
}

extern "C" int ppoll(struct pollfd* fds, nfds_t n, const struct timespec* limit,
                     const sigset_t* mask) {
  Setup();
  if (fake.ppollErrno != 0) {
    errno = fake.ppollErrno;
    return -1;
  }
  const long long ms =
      limit == nullptr ? -1
                       : static_cast<long long>(limit->tv_sec) * 1000 + limit->tv_nsec / 1000000;
  return FakePoll(fds, n, ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms), mask);
}

extern "C" int nanosleep(const struct timespec* length, struct timespec* left) {
  Advance(static_cast<long long>(length->tv_sec) * 1000 + length->tv_nsec / 1000000);
  if (left != nullptr) {
    left->tv_sec = 0;
    left->tv_nsec = 0;
  }
  return 0;
}

extern "C" ssize_t send(int fd, const void* bytes, size_t n, int flags) {
  Setup();
  if (fake.refuseSends) {
    errno = EAGAIN;
    return -1;
  }
  return Real<ssize_t (*)(int, const void*, size_t, int)>("send")(fd, bytes, n, flags);
}
