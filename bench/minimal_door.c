/* The least a door can do at its key prompt: the yardstick the side-by-side
 * benchmark holds the built door against. It writes one byte sequence at
 * once, then
 *   spin: wakes every 60 ms and writes a spinner step (a backspace and the
 *         next glyph, in one write) until a key comes;
 *   wait: sleeps until a key comes, never waking before.
 * A key on standard input is answered with the clear, ESC "[2J" ESC "[H",
 * and the program ends; so does a hang-up. Built by the benchmark itself. */
#include <poll.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char **argv) {
  static const char glyphs[] = "\\|/-";
  const int spin = argc > 1 && strcmp(argv[1], "spin") == 0;
  struct pollfd input = {0, POLLIN, 0};
  char step[2] = {'\b', ' '};
  unsigned turn = 0;
  if (write(1, "\x1b[0m", 4) != 4) {
    return 1;
  }
  for (;;) {
    const int ready = poll(&input, 1, spin ? 60 : -1);
    if (ready > 0) {
      char key[64];
      if (read(0, key, sizeof key) <= 0) {
        return 0;
      }
      return write(1, "\x1b[2J\x1b[H", 7) == 7 ? 0 : 1;
    }
    if (ready == 0) {
      step[1] = glyphs[turn++ % 4];
      if (write(1, step, 2) != 2) {
        return 0;
      }
    }
  }
}
