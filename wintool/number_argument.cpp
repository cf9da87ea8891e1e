#include "wintool/number_argument.h"

#include <stdint.h>

#include "core/decimal.h"
#include "core/x87.h"

// A decimal power this far out is not worked out at all: it stands for an
// infinity or a zero, and raises no overflow error.
static const int32_t kInfinitePower = 5120;

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
static bool IsExponentLetter(char c) { return c == 'E' || c == 'e'; }

// The power is counted in 32 bits, because the digits behind the point and
// a saturated exponent together can pass the 16-bit range.
TNumber ReadNumberArgument(const char *text, size_t length) {
  const TNumber unreadable = {TNumberStatus::Unreadable, 0.0f};
  const char *p = text;
  // Characters past the twentieth are ignored, not refused.
  const char *end =
      text + (length < kNumberTextLength ? length : kNumberTextLength);
  while (p != end && *p == ' ')
    ++p;
  bool negative = ReadSign(p, end);
  if (p == end)
    return unreadable;

  long double mantissa = 0.0L;
  int32_t power = 0; // the exponent minus the digits behind the point
  for (; p != end && IsDigit(*p); ++p)
    mantissa = mantissa * 10 + (*p - '0');
  if (p != end && *p == '.') {
    ++p;
    if (p == end || !(IsDigit(*p) || IsExponentLetter(*p)))
      return unreadable;
    // For 12.5e1 the mantissa becomes 125 and power -1, which the exponent then brings to 0.
    for (; p != end && IsDigit(*p); ++p, --power)
      mantissa = mantissa * 10 + (*p - '0');
  }
  if (p != end && IsExponentLetter(*p)) {
    ++p;
    int16_t exponent;
    if (!ReadExponent(p, end, &exponent))
      return unreadable;
    power += exponent;
  }
  if (p != end)
    return unreadable;

  float value;
  // These bounds keep power within the 16-bit cast below. 1e5120 counts as read, with an infinite
  // value, while 1e39 is an overflow.
  if (power >= kInfinitePower) {
    value = __builtin_huge_valf();
  } else if (power <= -kInfinitePower) {
    value = 0.0f;
  } else {
    value = RoundToFloat(ScaleDecimal(mantissa, (int16_t)power));
    if (IsNotFinite(value))
      return {TNumberStatus::Overflow, 0.0f};
  }
  return {TNumberStatus::Read, negative ? -value : value};
}
