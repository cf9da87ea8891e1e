// Shared by the number readers: a decimal mantissa scaled by a power of ten
// in extended precision.
#pragma once

#include <stdint.h>

// mantissa * 10^power; inf when it leaves extended range, 0 below it.
long double ScaleDecimal(long double mantissa, int16_t power);

// True for inf and NaN: only then is x - x not zero.
static inline bool IsInfinite(long double x) { return x - x != 0.0L; }
