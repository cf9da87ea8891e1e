/*
 * Scans the tail once, counting every word but keeping only the first, which points into the
 * caller's text.
 */
#include "console/command_tail.h"

// Unsigned, so that characters from 0x80 up count as word characters.
static bool IsWordChar(char c) { return (unsigned char)c > 0x20; }

size_t SplitCommandTail(const char *tail, size_t length, TWord *first) {
  size_t count = 0;
  first->Text = tail;
  first->Length = 0;
  for (size_t i = 0; i < length;) {
    if (!IsWordChar(tail[i])) {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < length && IsWordChar(tail[i]))
      ++i;
    if (count++ == 0) {
      first->Text = tail + start;
      first->Length = i - start;
    }
  }
  return count;
}
