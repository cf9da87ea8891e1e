// This works out exact decimal values, digits times a power of ten, and
// what they round to on big integers, and holds the pieces of decimal text
// the reference grammars are read with.
#pragma once

#include <stdint.h>

#include <string>

// A decimal is kept as text and a power, so that no value is rounded
// before the reference decides.
struct TDecimal {
  bool Negative;
  std::string Digits; // every mantissa digit, leading zeros included
  int64_t Power;      // the value is Digits * 10^Power
};

// The readers work in extended precision (the digits gathered in a 64-bit
// mantissa, the power of ten by repeated squaring), so their float may
// differ from the exactly rounded one when the decimal value lies within a
// few extended units of a point where the rounding turns: a midpoint
// between two floats, the float overflow threshold, the edge of extended
// range. Those are also the only points where a selected setting can turn.
// So a reference answer is taken at the value itself and at the value
// nudged by 2^-kNudgeBits either way, and any of the three is accepted.
// The readers' error stays below 2^-53: at most two roundings of 2^-64 per
// digit of a 256-character text, and about 2^-56 for the largest powers.
constexpr int kNudgeBits = 50;

// Returns the value times (1 + nudge * 2^-kNudgeBits), nudge -1, 0 or 1,
// rounded to the nearest float with ties to even: infinite beyond the float
// range, zero (of the value's sign) below it.
float NearestFloat(const TDecimal &d, int nudge);

// True when the value so nudged rounds to infinity in extended precision
// (64-bit mantissa, largest exponent 16383).
bool BeyondExtended(const TDecimal &d, int nudge);

// True when got, bit for bit, is the nearest float of the value or of one
// of its two nudges.
bool IsNearestFloat(float got, const TDecimal &d);

// Returns the longest run of digits from position i on, and moves i past
// it.
std::string TakeDigits(const std::string &s, size_t &i);

// Reads an optional "+" or "-" at position i; true for "-".
bool TakeSign(const std::string &s, size_t &i);

// Reads an optional exponent at position i: "E" or "e", a sign, at least
// one digit. False for a mark without digits. The value saturates at 10^9:
// every exponent beyond that decides the same way for the texts the
// targets see.
bool TakeExponent(const std::string &s, size_t &i, int64_t *exponent);
