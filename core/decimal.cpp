#include "core/decimal.h"

// Multiplies or divides by 10^|power|, built by repeated squaring so that a
// large exponent costs a few steps. A negative power divides by the factor
// instead of multiplying by its reciprocal, which could not be exact.
long double ScaleDecimal(long double mantissa, int16_t power) {
  // Zero leaves early: times a factor overflowed to infinity it would give NaN.
  if (mantissa == 0.0L || power == 0)
    return mantissa;
  uint16_t n = (uint16_t)(power < 0 ? -power : power);
  long double factor = 1.0L, square = 10.0L;
  while (n > 0) {
    if (n & 1)
      factor *= square;
    square *= square;
    n >>= 1;
  }
  return power > 0 ? mantissa * factor : mantissa / factor;
}

// Reads the sign and the digits, and stops counting at the cap so that a
// long run of digits cannot overflow the 16-bit value.
bool ReadExponent(const char *&p, const char *end, int16_t *exponent) {
  bool negative = ReadSign(p, end);
  const char *digits = p;
  int16_t value = 0;
  // From 1000 up, another digit gives the cap, so 16 bits suffice: 999 grows to 9999 at most.
  for (uint8_t digit; p != end && (digit = (uint8_t)(*p - '0')) <= 9; ++p)
    value = value < kExponentCap / 10 ? (int16_t)(value * 10 + digit)
                                      : kExponentCap;
  *exponent = negative ? (int16_t)-value : value;
  return p != digits;
}
