// Both number readers share these pieces: the sign and exponent of the
// text, and the mantissa scaled by a power of ten in extended precision.
#pragma once

#include <stdint.h>

// A power of ten beyond this many decades leaves extended range whatever
// the mantissa of a text of a few thousand characters (the tools pass at
// most 126), so larger exponents saturate here instead of being counted.
constexpr int16_t kExponentCap = 10000;

// Reads an optional "+" or "-"; true for "-".
static inline bool ReadSign(const char *&p, const char *end) {
  if (p == end || (*p != '+' && *p != '-'))
    return false;
  return *p++ == '-';
}

// Reads the exponent after its letter: an optional sign and at least one
// digit, saturating at kExponentCap. False when no digit follows.
bool ReadExponent(const char *&p, const char *end, int16_t *exponent);

// mantissa * 10^power; inf when it leaves extended range, 0 below it.
long double ScaleDecimal(long double mantissa, int16_t power);

// True for inf and NaN, the values that are not finite: only for them is
// x - x not zero.
static inline bool IsNotFinite(long double x) { return x - x != 0.0L; }
