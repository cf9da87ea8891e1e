// This holds the console tool's number reader, TenthsOf and the look-up
// against a grammar read afresh and exact big-integer rounding. Where the
// reader's extended precision may legitimately turn the rounding, either
// side's answer is accepted (exact_decimal.h); everywhere else its float
// must be the exactly rounded one, and the setting is judged on that float.
#include <string>

#include "core/multiplier_text.h"
#include "fuzz/exact_decimal.h"
#include "fuzz/finding.h"
#include "fuzz/settings_check.h"

namespace {

// Reads the console grammar: blanks, sign, digits, point and digits,
// exponent mark with sign and at least one digit; a digit or the point
// before the exponent; nothing after.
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
  int64_t exponent;
  if (!TakeExponent(s, i, &exponent) || i != s.size())
    return false;
  d->Digits = whole + fraction;
  d->Power = exponent - (int64_t)fraction.size();
  return true;
}

} // namespace

// A refusal is right only outside the grammar or beyond extended range;
// where a nudge turns the range test, either answer is accepted.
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

  if (!IsNearestFloat(got, d))
    Fail(data, size, "read as %a, the nearest float is %a", got,
         NearestFloat(d, 0));

  const TMismatch mismatch = CheckSelection(got);
  if (mismatch.What)
    Fail(data, size, "%s of %a is %lld, reference %lld", mismatch.What, got,
         mismatch.Got, mismatch.Want);
  return 0;
}
