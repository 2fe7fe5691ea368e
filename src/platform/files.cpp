/*
 * Tests a name by opening it for reading and closing it again.
 */
#include "platform/files.h"

bool FileExists(const Str255& name) {
  if (name.len == 0) {
    return false;
  }
  FileHandle file{};
  file.id = -1;
  if (FileOpenRead(name, &file) != 0) {
    return false;
  }
  FileClose(&file);
  return true;
}
