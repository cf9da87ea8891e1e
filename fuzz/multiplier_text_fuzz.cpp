// The console tool's number reader, TenthsOf and the look-up, against a
// grammar read afresh and exact big-integer rounding.
//
// The reader works in extended precision (the digits gathered in a 64-bit
// mantissa, the power of ten by repeated squaring), so its float may differ
// from the exactly rounded one when the decimal value lies within a few
// extended units of the point where the rounding turns: at a midpoint
// between two floats, at the float overflow threshold, at the edge of
// extended range. Those points are where the selected setting can turn, so
// only there, within 2^-50 of the value, is either side's answer accepted;
// everywhere else the float must be the exactly rounded one.
#include <string.h>

#include <string>

#include "core/multiplier_text.h"
#include "fuzz/exact_decimal.h"
#include "fuzz/finding.h"
#include "fuzz/settings_check.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The longest run of digits from position i on, which it moves past.
std::string TakeDigits(const std::string &s, size_t &i) {
  size_t start = i;
  while (i < s.size() && IsDigit(s[i]))
    ++i;
  return s.substr(start, i - start);
}

// An optional "+" or "-" at position i; true for "-".
bool TakeSign(const std::string &s, size_t &i) {
  if (i < s.size() && (s[i] == '+' || s[i] == '-'))
    return s[i++] == '-';
  return false;
}

// The console grammar: blanks, sign, digits, point and digits, exponent
// mark with sign and at least one digit; a digit or the point before the
// exponent; nothing after.
bool ReadConsoleNumber(const std::string &s, TDecimal *d) {
  size_t i = s.find_first_not_of(' ');
  if (i == std::string::npos)
    return false;
  d->Negative = TakeSign(s, i);
  std::string whole = TakeDigits(s, i), fraction;
  const bool point = i < s.size() && s[i] == '.';
  if (point)
    fraction = TakeDigits(s, ++i);
  if (whole.empty() && !point)
    return false;
  int64_t exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    const bool negative = TakeSign(s, ++i);
    const std::string digits = TakeDigits(s, i);
    if (digits.empty())
      return false;
    exponent = negative ? -SaturatedValue(digits) : SaturatedValue(digits);
  }
  if (i != s.size())
    return false;
  d->Digits = whole + fraction;
  d->Power = exponent - (int64_t)fraction.size();
  return true;
}

uint32_t BitsOf(float x) {
  uint32_t bits;
  memcpy(&bits, &x, sizeof bits);
  return bits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text((const char *)data, size);
  float got = 0.0f;
  const bool accepted = ParseMultiplierText(text.data(), size, &got);
  TDecimal d;
  if (!ReadConsoleNumber(text, &d)) {
    if (accepted)
      Fail(data, size, "accepted outside the grammar, as %a", got);
    return 0;
  }
  if (accepted == BeyondExtended(d, 0) &&
      BeyondExtended(d, -1) == BeyondExtended(d, 1))
    Fail(data, size, "%s, the exact value %s extended range",
         accepted ? "accepted" : "refused",
         accepted ? "is beyond" : "lies within");
  if (!accepted)
    return 0;

  const float want = NearestFloat(d, 0);
  if (BitsOf(got) != BitsOf(want) &&
      BitsOf(got) != BitsOf(NearestFloat(d, -1)) &&
      BitsOf(got) != BitsOf(NearestFloat(d, 1)))
    Fail(data, size, "read as %a, the nearest float is %a", got, want);

  const TMismatch mismatch = CheckSelection(got);
  if (mismatch.What)
    Fail(data, size, "%s of %a is %lld, reference %lld", mismatch.What, got,
         mismatch.Got, mismatch.Want);
  return 0;
}
