// The four memory routines the compiler calls. Written with the string
// instructions so that the compiler cannot turn them into calls to
// themselves; ES equals DS, as everywhere in this program.
#include <stddef.h>

extern "C" {

void* memset(void* dest, int value, size_t count) {
  void* d = dest;
  asm volatile("rep stosb" : "+D"(d), "+c"(count) : "a"(value) : "memory");
  return dest;
}

void* memcpy(void* dest, const void* src, size_t count) {
  void* d = dest;
  asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(count) : : "memory");
  return dest;
}

// Overlapping ranges with the destination above the source copy backwards.
void* memmove(void* dest, const void* src, size_t count) {
  if (dest <= src || count == 0) {
    return memcpy(dest, src, count);
  }
  void* d = static_cast<char*>(dest) + count - 1;
  const void* s = static_cast<const char*>(src) + count - 1;
  asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(count) : : "memory");
  return dest;
}

int memcmp(const void* a, const void* b, size_t count) {
  const unsigned char* p = static_cast<const unsigned char*>(a);
  const unsigned char* q = static_cast<const unsigned char*>(b);
  for (size_t i = 0; i < count; ++i) {
    if (p[i] != q[i]) {
      return p[i] < q[i] ? -1 : 1;
    }
  }
  return 0;
}
}
