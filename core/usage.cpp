#include "core/usage.h"

// A "/" in the last place has no "?" after it, so the scan stops one
// short of the end.
bool AsksForUsage(const char *text, size_t length) {
  for (size_t i = 0; i + 1 < length; ++i)
    if (text[i] == '/' && text[i + 1] == '?')
      return true;
  return false;
}
