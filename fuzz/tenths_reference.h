// These give reference answers for the tenths of a float and the table
// look-up, worked out on integers from the float's bits, with no
// floating-point operation.
#pragma once

#include <stdint.h>
#include <string.h>

struct TReferenceTenths {
  bool Valid;
  int32_t Value;
};

// Returns ten times x rounded to nearest, ties to even; it is valid when
// finite and within the signed 32-bit range. x is sign, 24-bit mantissa m
// and exponent e, so ten times it is 10m * 2^e: a shift for e >= 0, a
// division by 2^-e with its remainder otherwise.
inline TReferenceTenths ReferenceTenths(float x) {
  uint32_t bits;
  memcpy(&bits, &x, sizeof bits);
  const bool negative = bits >> 31;
  const uint32_t biased = (bits >> 23) & 0xFF, fraction = bits & 0x7FFFFF;
  if (biased == 0xFF) // infinity or NaN
    return {false, 0};
  const uint64_t mantissa = biased ? fraction | 0x800000 : fraction;
  const int exponent = biased ? (int)biased - 150 : -149;
  const uint64_t ten = 10 * mantissa; // below 2^28
  uint64_t magnitude;
  if (exponent >= 0) {
    // mantissa is at least 2^23 here, so from 2^32 on the product is far
    // beyond the 32-bit range.
    if (exponent >= 32)
      return {false, 0};
    magnitude = ten << exponent;
  } else if (-exponent >= 40) {
    magnitude = 0; // 10m / 2^40 is below 2^-12
  } else {
    const int shift = -exponent;
    const uint64_t quotient = ten >> shift;
    const uint64_t remainder = ten - (quotient << shift);
    const uint64_t half = (uint64_t)1 << (shift - 1);
    magnitude = quotient;
    if (remainder > half || (remainder == half && (quotient & 1)))
      ++magnitude;
  }
  const int64_t value = negative ? -(int64_t)magnitude : (int64_t)magnitude;
  if (value < INT32_MIN || value > INT32_MAX)
    return {false, 0};
  return {true, (int32_t)value};
}

// Returns the setting index that a tenths value selects, 0 for none, from
// the table of the eight settings as the user knows it.
inline unsigned ReferenceSettingIndex(int64_t tenths) {
  switch (tenths) {
  case 20:
    return 1;
  case 30:
    return 2;
  case 35:
    return 3;
  case 40:
    return 4;
  case 45:
    return 5;
  case 50:
    return 6;
  case 55:
    return 7;
  case 60:
    return 8;
  default:
    return 0;
  }
}
