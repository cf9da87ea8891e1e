// Shared by the number readers: a decimal mantissa scaled by a power of ten
// in extended precision.
#pragma once

#include <stdint.h>

// mantissa * 10^power; inf when it leaves extended range, 0 below it.
long double ScaleDecimal(long double mantissa, int32_t power);

// True for inf (the readers never produce NaN).
static inline bool IsInfinite(long double x) {
  return x > 1.18973149535723176502e+4932L || x < -1.18973149535723176502e+4932L;
}
