#include "core/multiplier_text.h"

#include <stdint.h>

#include "core/decimal.h"
#include "core/x87.h"

// Returns the value of a decimal digit, or a value above 9 for anything
// else, because the unsigned subtraction wraps below '0'.
static uint8_t DigitValue(char c) { return (uint8_t)(c - '0'); }

// The syntax is checked first and the value worked out afterwards, so that
// no refusal has to unwind the x87 stack.
bool ParseMultiplierText(const char *text, size_t length, float *value) {
  const char *p = text, *end = text + length;
  while (p != end && *p == ' ')
    ++p;
  bool negative = ReadSign(p, end);

  const char *mantissa = p;
  int16_t power = 0; // minus the digits after the point, plus the exponent
  bool digits = false, point = false;
  for (; p != end; ++p) {
    if (DigitValue(*p) <= 9) {
      digits = true;
      if (point && power > -kExponentCap)
        --power;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  const char *mantissaEnd = p;
  if (!digits && !point)
    return false;

  if (p != end && (*p | 0x20) == 'e') {
    ++p;
    int16_t exponent;
    if (!ReadExponent(p, end, &exponent))
      return false;
    power = (int16_t)(power + exponent);
  }
  if (p != end)
    return false;

  long double result = 0.0L;
  for (p = mantissa; p != mantissaEnd; ++p)
    if (DigitValue(*p) <= 9)
      result = result * 10 + DigitValue(*p);
  result = ScaleDecimal(result, power);
  if (IsNotFinite(result))
    return false;
  *value = RoundToFloat(negative ? -result : result);
  return true;
}
