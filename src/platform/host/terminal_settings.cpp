#include "platform/host/terminal_settings.h"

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
  if (kept->changed) {
    tcsetattr(kept->fd, TCSANOW, &kept->mode);
    kept->changed = false;
  }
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
  if (kept->kept && kept->flags >= 0) {
    fcntl(kept->fd, F_SETFL, kept->flags);
  }
  kept->kept = false;
}
