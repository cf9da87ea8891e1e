// Exact decimal values, digits times a power of ten, and what they round
// to, worked out on big integers: the reference for the number readers.
#pragma once

#include <stdint.h>

#include <string>

struct TDecimal {
  bool Negative;
  std::string Digits; // every mantissa digit, leading zeros included
  int64_t Power;      // the value is Digits * 10^Power
};

// The readers work in extended precision and may be off by a few units in
// its last place. A reference answer is taken at the value itself and at
// the value nudged by this relative amount either way.
constexpr int kNudgeBits = 50;

// The value times (1 + nudge * 2^-kNudgeBits), nudge -1, 0 or 1, rounded to
// the nearest float with ties to even: infinite beyond the float range,
// zero (of the value's sign) below it.
float NearestFloat(const TDecimal &d, int nudge);

// True when the value so nudged rounds to infinity in extended precision
// (64-bit mantissa, largest exponent 16383).
bool BeyondExtended(const TDecimal &d, int nudge);

// The digits of a decimal integer as a number, saturating at 10^9: every
// exponent beyond that decides the same way for the texts the targets see.
int64_t SaturatedValue(const std::string &digits);
