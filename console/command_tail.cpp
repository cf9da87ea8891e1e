#include "console/command_tail.h"

// DOS passes the tail as typed, so any control character counts as a blank.
static bool IsWordChar(char c) { return (unsigned char)c > 0x20; }

// Walks the tail once, keeping only the first word: the tool acts only on a
// tail of exactly one word, so the rest need only be counted.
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
