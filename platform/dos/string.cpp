// The few routines gcc may call on its own; the 32-bit libgcc and libc
// cannot be linked into 16-bit code.
#include <stddef.h>

extern "C" {

// Copies forwards with one string instruction, the smallest copy there is.
void *memcpy(void *dest, const void *src, size_t n) {
  void *d = dest;
  __asm__ volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
  return dest;
}

// Only a destination that overlaps the source from above needs the copy
// from the end.
void *memmove(void *dest, const void *src, size_t n) {
  unsigned char *d = (unsigned char *)dest;
  const unsigned char *s = (const unsigned char *)src;
  if (d <= s || d >= s + n)
    return memcpy(dest, src, n);
  while (n--)
    d[n] = s[n];
  return dest;
}

// Fills with one string instruction.
void *memset(void *dest, int c, size_t n) {
  void *d = dest;
  __asm__ volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
  return dest;
}

// Compares as unsigned bytes, as the C library does.
int memcmp(const void *a, const void *b, size_t n) {
  const unsigned char *x = (const unsigned char *)a;
  const unsigned char *y = (const unsigned char *)b;
  for (; n; --n, ++x, ++y)
    if (*x != *y)
      return *x - *y;
  return 0;
}
}
