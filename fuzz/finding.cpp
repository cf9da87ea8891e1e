#include "fuzz/finding.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

// The input is shown with every unprintable byte escaped, so that it can
// be typed back.
void Fail(const uint8_t *data, size_t size, const char *format, ...) {
  fprintf(stderr, "\nfinding on the input \"");
  for (size_t i = 0; i < size; ++i) {
    // Quotes and backslashes are escaped as well, so the closing quote stays recognisable.
    if (data[i] >= 0x20 && data[i] < 0x7F && data[i] != '"' && data[i] != '\\')
      fputc(data[i], stderr);
    else
      fprintf(stderr, "\\x%02X", data[i]);
  }
  fprintf(stderr, "\" (%zu bytes): ", size);
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputc('\n', stderr);
  abort();
}
