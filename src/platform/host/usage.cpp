/*
 * Answers --help or --version from constant text with direct writes to descriptor 1, then leaves
 * through _exit, so no exit handlers or stdio flushing run. Any other command line returns with
 * nothing written.
 */
#include "platform/host/usage.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

// The program's version, from the build (the project's version).
constexpr const char kVersion[] = "vrasko " VRASKO_VERSION "\n";

constexpr const char kUsage[] =
    "Usage: vrasko DOORNAME ADOPT [options]\n"
    "       vrasko DOORNAME THANKS USERLIST [options]\n"
    "       vrasko /?          the door kit's help screen (exit code 1)\n"
    "       vrasko --help      this text\n"
    "       vrasko --version   the version\n"
    "\n"
    "A BBS door: ADOPT asks the caller to adopt the door DOORNAME of the board,\n"
    "THANKS thanks the adopters listed in the first three lines of USERLIST.\n"
    "It reads vrasko.cfg in the working directory, then the drop file its line 3\n"
    "names (DOOR.SYS, DORINFOn.DEF or DOOR32.SYS). The caller's line is standard\n"
    "input and output, or the descriptor DOOR32.SYS hands down.\n"
    "\n"
    "Options, after the words, in any case:\n"
    "  /Dpath  the directory of the drop file (default: the working directory)\n"
    "  /Nn     the node number, 1 to 255 (default 1)\n"
    "  /L      local mode: ask for the caller's name, read no drop file\n"
    "  /B#     accepted and ignored: the rate comes from the drop file\n"
    "  /S      remote mode: the sysop's view on the controlling terminal\n"
    "  /T      the caller's line carries telnet: the door decodes it\n"
    "  /U      the caller's terminal is UTF-8\n"
    "  /A      ask the caller's terminal whether it is UTF-8 or CP437\n"
    "\n"
    "Exit code 0 after every screen and every end of the caller's call,\n"
    "1 after a start-up error. See vrasko(1).\n";

// One write may take only part of the text, so the loop steps past the n bytes taken and goes on
// until len is 0: with 10 bytes left and 4 written, text moves on by 4 and len becomes 6.
void WriteAll(const char* text, size_t len) {
  while (len > 0) {
    const ssize_t n = write(1, text, len);
    // Zero ends the loop as an error does, or it could spin without progress.
    if (n <= 0) {
      return;  // nobody reads it; the answer is still given by the exit code
    }
    text += n;
    len -= static_cast<size_t>(n);
  }
}

}  // namespace

void AnswerHelpOrVersion(int argc, char** argv) {
  // argc counts the program's own name, so 2 means exactly one word; --help beside another option
  // returns here.
  if (argc != 2) {
    return;
  }
  if (strcmp(argv[1], "--help") == 0) {
    // sizeof counts the closing NUL, which must not be written.
    WriteAll(kUsage, sizeof kUsage - 1);
  } else if (strcmp(argv[1], "--version") == 0) {
    WriteAll(kVersion, sizeof kVersion - 1);
  } else {
    return;
  }
  _exit(0);
}
