#include "fuzz/exact_decimal.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include <gmpxx.h>

namespace {

// Only a power of ten within these decades needs big integers: below, the
// value is under half the smallest float; above, over the largest; and the
// same for extended range.
constexpr int64_t kFloatLowest = -46, kFloatHighest = 40;
constexpr int64_t kExtendedLowest = 4931, kExtendedHighest = 4934;

// Leading zeros are dropped, so that the count of digits gives the decade.
std::string SignificantDigits(const std::string &digits) {
  size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? std::string() : digits.substr(first);
}

// The value is numerator / denominator exactly, nudge included.
struct TRatio {
  mpz_class Numerator, Denominator;
};

// The nudge scales both sides by 2^kNudgeBits, so that the ratio stays a
// ratio of integers.
TRatio RatioOf(const std::string &significant, int64_t power, int nudge) {
  mpz_class ten = 10, scale;
  TRatio r{mpz_class(significant), 1};
  mpz_pow_ui(scale.get_mpz_t(), ten.get_mpz_t(), (unsigned long)llabs(power));
  if (power >= 0)
    r.Numerator *= scale;
  else
    r.Denominator = scale;
  r.Numerator *= (mpz_class(1) << kNudgeBits) + nudge;
  r.Denominator <<= kNudgeBits;
  return r;
}

// Rounds the magnitude to a float: it finds the binade 2^exponent <= value
// < 2^(exponent + 1), the spacing 2^unit of the floats in it (2^-149 for
// the subnormals), and rounds value / 2^unit half to even.
float RoundToFloat(const TRatio &r) {
  long exponent = (long)mpz_sizeinbase(r.Numerator.get_mpz_t(), 2) -
                  (long)mpz_sizeinbase(r.Denominator.get_mpz_t(), 2);
  mpz_class low = exponent >= 0 ? r.Denominator << exponent : r.Denominator;
  mpz_class high = exponent >= 0 ? r.Numerator : r.Numerator << -exponent;
  if (high < low)
    --exponent;
  if (exponent >= 128)
    return INFINITY;
  const long unit = (exponent < -126 ? -126 : exponent) - 23;
  mpz_class num = unit < 0 ? r.Numerator << -unit : r.Numerator;
  mpz_class den = unit > 0 ? r.Denominator << unit : r.Denominator;
  mpz_class quotient = num / den, remainder = num - quotient * den;
  const int side = cmp(2 * remainder, den);
  if (side > 0 || (side == 0 && mpz_odd_p(quotient.get_mpz_t())))
    ++quotient;
  if (quotient == (mpz_class(1) << 24) && unit + 24 >= 128)
    return INFINITY;
  return ldexpf((float)quotient.get_ui(), (int)unit);
}

} // namespace

// Decades far outside the float range are settled without big integers.
float NearestFloat(const TDecimal &d, int nudge) {
  const std::string significant = SignificantDigits(d.Digits);
  const int64_t decades = (int64_t)significant.size() + d.Power;
  float magnitude;
  if (significant.empty() || decades <= kFloatLowest)
    magnitude = 0.0f;
  else if (decades > kFloatHighest)
    magnitude = INFINITY;
  else
    magnitude = RoundToFloat(RatioOf(significant, d.Power, nudge));
  return d.Negative ? -magnitude : magnitude;
}

// Only the few decades at the edge of extended range need the exact test.
bool BeyondExtended(const TDecimal &d, int nudge) {
  const std::string significant = SignificantDigits(d.Digits);
  const int64_t decades = (int64_t)significant.size() + d.Power;
  if (significant.empty() || decades <= kExtendedLowest)
    return false;
  if (decades > kExtendedHighest)
    return true;
  // From halfway between the largest finite value, (2^64 - 1) * 2^16320,
  // and 2^16384 on, the rounding goes up.
  TRatio r = RatioOf(significant, d.Power, nudge);
  mpz_class limit = ((mpz_class(1) << 65) - 1) << 16319;
  return r.Numerator >= r.Denominator * limit;
}

// The floats are compared bit for bit, so that a zero's sign counts.
bool IsNearestFloat(float got, const TDecimal &d) {
  for (int nudge = -1; nudge <= 1; ++nudge) {
    const float want = NearestFloat(d, nudge);
    if (memcmp(&got, &want, sizeof got) == 0)
      return true;
  }
  return false;
}

// The pieces below read the reference grammars one part at a time.
std::string TakeDigits(const std::string &s, size_t &i) {
  size_t start = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9')
    ++i;
  return s.substr(start, i - start);
}

bool TakeSign(const std::string &s, size_t &i) {
  if (i < s.size() && (s[i] == '+' || s[i] == '-'))
    return s[i++] == '-';
  return false;
}

bool TakeExponent(const std::string &s, size_t &i, int64_t *exponent) {
  *exponent = 0;
  if (i == s.size() || (s[i] != 'e' && s[i] != 'E'))
    return true;
  const bool negative = TakeSign(s, ++i);
  const std::string digits = TakeDigits(s, i);
  for (char c : digits)
    *exponent = std::min<int64_t>(*exponent * 10 + (c - '0'), 1000000000);
  if (negative)
    *exponent = -*exponent;
  return !digits.empty();
}
