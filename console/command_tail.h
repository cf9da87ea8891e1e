// Words of a DOS command tail: maximal runs of characters above 0x20. There
// is no quoting; blanks, tabs and every control character separate.
#pragma once

#include <stddef.h>

struct TWord {
  const char *Text;
  size_t Length;
};

// Counts the words and returns the first one (empty when there is none).
size_t SplitCommandTail(const char *tail, size_t length, TWord *first);
