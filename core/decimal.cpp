#include "core/decimal.h"

long double ScaleDecimal(long double mantissa, int32_t power) {
  if (mantissa == 0.0L || power == 0)
    return mantissa;
  uint32_t n = power < 0 ? -(uint32_t)power : (uint32_t)power;
  long double factor = 1.0L, square = 10.0L;
  while (n > 0) {
    if (n & 1)
      factor *= square;
    square *= square;
    n >>= 1;
  }
  return power > 0 ? mantissa * factor : mantissa / factor;
}
