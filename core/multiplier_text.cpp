#include "core/multiplier_text.h"

#include <stdint.h>

#include "core/decimal.h"

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An exponent beyond this many decades leaves extended range whatever the
// mantissa, so larger ones need not be counted exactly.
static const int16_t kExponentCap = 10000;

bool ParseMultiplierText(const char *text, size_t length, float *value) {
  size_t i = 0;
  while (i < length && text[i] == ' ')
    ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-'))
    negative = text[i++] == '-';

  long double mantissa = 0.0L;
  int16_t scale = 0; // digits after the point, negated
  bool digits = false, point = false;
  for (; i < length; ++i) {
    char c = text[i];
    if (IsDigit(c)) {
      mantissa = mantissa * 10.0L + (c - '0');
      digits = true;
      if (point && scale > -kExponentCap)
        --scale;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits && !point)
    return false;

  int16_t exponent = 0;
  if (i < length && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool negativeExponent = false;
    if (i < length && (text[i] == '+' || text[i] == '-'))
      negativeExponent = text[i++] == '-';
    if (i == length || !IsDigit(text[i]))
      return false;
    for (; i < length && IsDigit(text[i]); ++i)
      if (exponent < kExponentCap)
        exponent = (int16_t)(exponent * 10 + (text[i] - '0'));
    if (negativeExponent)
      exponent = (int16_t)-exponent;
  }
  if (i != length)
    return false;

  long double result = ScaleDecimal(mantissa, exponent + scale);
  if (IsInfinite(result))
    return false;
  if (negative)
    result = -result;
  *value = (float)result;
  return true;
}
