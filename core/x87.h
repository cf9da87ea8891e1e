// Extended-precision rounding on the x87, which all three targets share.
// The freestanding builds have no libm, and the rounding must be the
// processor's own (nearest, ties to even, as fninit leaves it).
#pragma once

static inline long double RoundToNearestEven(long double x) {
  __asm__("frndint" : "+t"(x));
  return x;
}
