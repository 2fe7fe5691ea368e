#include "platform/host/terminal_settings.h"

#include <errno.h>
#include <fcntl.h>

bool KeepMode(KeptMode* kept, int fd) {
  kept->fd = fd;
  kept->changed = false;
  kept->kept = fd >= 0 && tcgetattr(fd, &kept->mode) == 0;
  return kept->kept;
}

bool ChangeMode(KeptMode* kept, const termios& wanted) {
  if (!kept->kept || tcsetattr(kept->fd, TCSANOW, &wanted) != 0) {
    return false;
  }
  kept->changed = true;
  return true;
}

void GiveModeBack(KeptMode* kept) {
  if (!kept->changed) {
    return;
  }
  kept->changed = false;
  int result;
  do {
    result = tcsetattr(kept->fd, TCSANOW, &kept->mode);
  } while (result != 0 && errno == EINTR);
  // Any other refusal means the terminal is gone (EIO, EBADF) or no longer
  // ours to set: there is nothing left to give back, and nothing to retry.
}

void KeepFlags(KeptFlags* kept, int fd) {
  kept->fd = fd;
  kept->flags = fcntl(fd, F_GETFL);
  kept->kept = true;
}

bool MakeNonBlocking(const KeptFlags& kept) {
  if (kept.flags < 0) {
    return false;
  }
  return (kept.flags & O_NONBLOCK) != 0 || fcntl(kept.fd, F_SETFL, kept.flags | O_NONBLOCK) == 0;
}

void GiveFlagsBack(KeptFlags* kept) {
  if (kept->kept && kept->flags >= 0 && fcntl(kept->fd, F_GETFL) != kept->flags) {
    // A refusal (EBADF: the descriptor was closed) leaves nothing to give
    // back; F_SETFL does not fail for an open descriptor's status flags.
    (void)fcntl(kept->fd, F_SETFL, kept->flags);
  }
  kept->kept = false;
}
