// The tools round on the x87, which all three targets share. The
// freestanding builds have no libm, and the rounding must be the processor's
// own (nearest, ties to even, as fninit leaves it).
#pragma once

#include <stdint.h>

// Rounds by FISTP in the current rounding mode. A value outside the 32-bit
// range, an infinity or a NaN gives the integer indefinite, INT32_MIN (the
// invalid operation is masked on every target).
static inline int32_t RoundToInt32(long double x) {
  int32_t result;
  __asm__("fistpl %0" : "=m"(result) : "t"(x) : "st");
  return result;
}

// Rounds to the nearest float, ties to even. The store to memory is what
// rounds: the compiler may otherwise keep a float in an x87 register with
// its full 64-bit mantissa.
static inline float RoundToFloat(long double x) {
  float result;
  __asm__("fstps %0" : "=m"(result) : "t"(x) : "st");
  return result;
}
