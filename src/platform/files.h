// Reading files. Names arrive in DOS form; a backend maps them to its own.
// Errors are DOS error numbers: 0 success, 2 file not found, 3 path not found,
// 5 access denied (a directory counts as this), 100 read error.
#pragma once
#include <stdint.h>

#include "util/text_utils.h"

struct FileHandle {
  int32_t id;       // backend's handle; -1 when closed
  bool lfLineEnds;  // the backend found no CR in the file: LF ends its lines
};

uint8_t FileOpenRead(const Str255& name, FileHandle* file);
// Reads up to max bytes; *got 0 at the end of the file.
uint8_t FileRead(FileHandle* file, uint8_t* buffer, uint16_t max, uint16_t* got);
void FileClose(FileHandle* file);

// True when name is not empty and names a file that opens for reading. Never
// stops the program. Shared by every backend, over FileOpenRead.
bool FileExists(const Str255& name);
