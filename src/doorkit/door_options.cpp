/*
 * Reads the command line into DoorState. The scan goes by the letter after the slash and takes the
 * rest of the word as its value. OptionWordGiven compares whole words instead and changes no
 * state.
 */
#include "doorkit/door_options.h"

#include "doorkit/door_state.h"
#include "platform/process.h"

void ScanDoorOptions() {
  DoorState.DropPath = Str255{};
  DoorState.NodeGiven = false;
  const int count = ArgCount();
  for (int n = 1; n <= count; ++n) {
    const Str255 word = UpperStr(ArgWord(n));
    if (word.len < 2 || StrAt(word, 1) != '/') {
      continue;
    }
    const Str255 value = StrCopy(word, 3, kStr255Max);
    switch (StrAt(word, 2)) {
      case 'B':  // the rate always comes from the drop file
        break;
      case 'D':
        DoorState.DropPath = value;
        // "/DC:\BBS" becomes "C:\BBS\", since the drop file's name is appended straight to the
        // path.
        if (StrAt(value, value.len) != '\\') {
          StrAppendChar(DoorState.DropPath, '\\');
        }
        break;
      case 'L':
        DoorState.DropKind = kDropLocal;
        break;
      case 'N':
        DoorState.NodeNumber = static_cast<uint8_t>(StrToInt(value));
        // Keeps ReadDoor32Sys from replacing this node with the file's own.
        DoorState.NodeGiven = true;
        break;
      default:  // every other letter (the help's /H too) is someone else's
        break;
    }
  }
}

bool OptionWordGiven(const char* word) {
  const Str255 wanted = UpperStr(StrOf(word));
  const int count = ArgCount();
  for (int n = 1; n <= count; ++n) {
    if (StrEqual(UpperStr(ArgWord(n)), wanted)) {
      return true;
    }
  }
  return false;
}
