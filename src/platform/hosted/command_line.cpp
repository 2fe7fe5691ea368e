/*
 * Keeps main's argument pointers, not copies, and serves the words by number or by a case-blind
 * search. CommandLineSet must come first: until then the count is 0 and no word is found.
 */
#include "platform/hosted/command_line.h"

#include <stddef.h>

#include "platform/process.h"

namespace {

struct CommandLine {
  int argCount;
  char** argWords;
};

constinit CommandLine commandLine = {0, nullptr};

uint8_t Fold(uint8_t ch) {
  return (ch >= 'a' && ch <= 'z') ? static_cast<uint8_t>(ch - 32) : ch;
}

}  // namespace

void CommandLineSet(int argc, char** argv) {
  commandLine.argCount = argc > 0 ? argc - 1 : 0;
  commandLine.argWords = argv;
}

int ArgCount() {
  return commandLine.argCount;
}

Str255 ArgWord(int n) {
  Str255 word = {};
  // Word 0, the program's name, and numbers past the last word give an empty word.
  if (n < 1 || n > commandLine.argCount) {
    return word;
  }
  for (const char* p = commandLine.argWords[n]; *p != '\0' && word.len < kStr255Max; ++p) {
    word.text[word.len++] = static_cast<uint8_t>(*p);
  }
  return word;
}

bool HostHasWord(const char* word) {
  for (int n = 1; n <= commandLine.argCount; ++n) {
    const char* a = commandLine.argWords[n];
    size_t i = 0;
    while (a[i] != '\0' && word[i] != '\0' &&
           Fold(static_cast<uint8_t>(a[i])) == Fold(static_cast<uint8_t>(word[i]))) {
      ++i;
    }
    // Both must end together: /s matches /S, but /SX does not.
    if (a[i] == '\0' && word[i] == '\0') {
      return true;
    }
  }
  return false;
}
