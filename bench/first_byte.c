/* Start -> first byte on a socket, timed from a small process: the
 * side-by-side benchmark builds it and runs it for each start, so the
 * figure holds the started program's own time and not that of the
 * benchmark's interpreter (whose own spawn costs more than a small
 * program's whole start on a virtual machine). Starts argv[1] with the
 * remaining words, its standard input and output one end of a socket pair
 * and standard error /dev/null; prints the milliseconds until the first
 * byte came (-1: none in 10 s), then sends a carriage return, reads to the
 * end and reaps the program. Built by the benchmark itself. */
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

static double NowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char **argv) {
  int ends[2];
  posix_spawn_file_actions_t actions;
  pid_t pid;
  char bytes[65536];
  if (argc < 2 || socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
    return 2;
  }
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, ends[0]);
  const double start = NowMs();
  if (posix_spawn(&pid, argv[1], &actions, NULL, argv + 1, environ) != 0) {
    return 2;
  }
  close(ends[1]);
  struct pollfd first = {ends[0], POLLIN, 0};
  const int came = poll(&first, 1, 10000);
  printf("%.3f\n", came == 1 ? NowMs() - start : -1.0);
  if (write(ends[0], "\r", 1) == 1) {
    while (read(ends[0], bytes, sizeof bytes) > 0) {
    }
  }
  waitpid(pid, NULL, 0);
  return 0;
}
