// Opening the Linux file a DOS-form name stands for. Names arrive as the kit
// builds them (a drop path upper-cased and ending in a backslash, DOOR.SYS in
// capitals) while boards on Linux write lower-case names with slashes.
#pragma once
#include <stddef.h>
#include <stdint.h>

// The name as given when it exists; else with backslashes read as slashes and
// each component matched without regard to case (the exact spelling first,
// then the first match in byte order), looking only in the directories the
// name walks through. Returns 0 with the path in out (outSize bytes), or the
// DOS error: 2 the last component is missing (or the name is empty, too long
// or holds a NUL byte), 3 a directory on the way is missing.
uint8_t ResolveDosName(const uint8_t* name, size_t len, char* out, size_t outSize);

// Opens name for reading: resolved as above, a regular file only (a
// directory, device or pipe gives 5). Returns 0 with the descriptor in *fd
// and *lfLineEnds true when the text (up to character 26) holds no CR, and
// *mixedLineEnds (when given) true when it holds CRs and also an LF with no
// CR before it; or the DOS error: 2, 3, 4 too many open files, 5 access denied.
uint8_t OpenDosFile(const uint8_t* name, size_t len, int* fd, bool* lfLineEnds,
                    bool* mixedLineEnds = nullptr);
