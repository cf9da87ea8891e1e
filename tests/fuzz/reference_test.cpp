// These tests hold the fuzz targets' references to values worked out by
// hand, so that a wrong reference cannot agree with a wrong routine
// unnoticed.
#include <gtest/gtest.h>

#include <math.h>

#include <string>

#include "fuzz/exact_decimal.h"
#include "fuzz/hex_reference.h"
#include "fuzz/tenths_reference.h"

namespace {

struct TenthsCase {
  float x;
  // False when ten times x does not round to an int32_t, which takes in the infinities and NaN.
  // The row's value is then 0.
  bool valid;
  int32_t value;
};

TEST(ReferenceTenths, RoundsTenTimesTheFloatExactly) {
  // Near 2^27 floats lie 16 apart, so 214748352 and 214748368 are neighbors. Ten times the first
  // is 2147483520, which fits, and ten times the second does not: the pair pins the limit as
  // closely as a float can.
  const TenthsCase cases[] = {
      {2.05f, true, 20}, // the float is below 2.05
      {3.45f, true, 35}, // above 3.45
      {5.45f, true, 54}, // below 5.45
      {4.95f, true, 49}, // below 4.95
      {6.05f, true, 61}, // above 6.05
      {5.46f, true, 55},
      {5.44f, true, 54},
      {2.04f, true, 20},
      {2.06f, true, 21},
      {0.25f, true, 2}, // 2.5, ties to even
      {0.75f, true, 8},
      {-0.25f, true, -2},
      {-0.75f, true, -8},
      {0.0f, true, 0},
      {-0.0f, true, 0},
      {0x1p-149f, true, 0},
      {0.05f, true, 1},
      {214748352.0f, true, 2147483520},
      {-214748352.0f, true, -2147483520},
      {214748368.0f, false, 0}, // 2147483680 is beyond INT32_MAX
      {-214748368.0f, false, 0},
      {1e10f, false, 0},
      {INFINITY, false, 0},
      {-INFINITY, false, 0},
      {NAN, false, 0},
  };
  for (const TenthsCase &c : cases) {
    const TReferenceTenths t = ReferenceTenths(c.x);
    EXPECT_EQ(t.Valid, c.valid) << c.x;
    // Value is looked at only when Valid is set, so the reference may leave anything in it
    // otherwise.
    EXPECT_EQ(t.Valid ? t.Value : 0, c.value) << c.x;
  }
}

TEST(ReferenceSettingIndex, OnlyTheEightTenthsFindASetting) {
  const int64_t tenths[] = {20, 30, 35, 40, 45, 50, 55, 60};
  // The result counts from 1, which leaves 0 free to mean that no setting was found.
  for (unsigned k = 0; k < 8; ++k)
    EXPECT_EQ(ReferenceSettingIndex(tenths[k]), k + 1);
  // 25 lies between two settings and is not one. 65536 + 20 would pass for 20 if the argument were
  // cut to 16 bits.
  for (int64_t other : {0, 25, 19, 21, 61, -20, 65536 + 20})
    EXPECT_EQ(ReferenceSettingIndex(other), 0u) << other;
}

// Builds a positive decimal for the tables below.
TDecimal Decimal(const std::string &digits, int64_t power) {
  // The fields are sign, digits and power of ten: "345" with -2 is 3.45.
  return {false, digits, power};
}

TEST(NearestFloat, RoundsTheExactValue) {
  EXPECT_EQ(NearestFloat(Decimal("345", -2), 0), 3.45f);
  EXPECT_EQ(NearestFloat(Decimal("0055", -1), 0), 5.5f);
  EXPECT_EQ(NearestFloat(Decimal("", 0), 0), 0.0f);
  // The sign bit is tested because -0.0f compares equal to 0.0f, so EXPECT_EQ would not notice a
  // lost sign.
  EXPECT_TRUE(signbit(NearestFloat({true, "0", 7}, 0)));
  EXPECT_EQ(NearestFloat({true, "6", 0}, 0), -6.0f);
  // 10^39 is above the largest float, about 3.4 * 10^38, and 10^-46 is below half the smallest
  // subnormal, about 7 * 10^-46.
  EXPECT_EQ(NearestFloat(Decimal("1", 39), 0), INFINITY);
  EXPECT_EQ(NearestFloat(Decimal("1", -46), 0), 0.0f);
}

TEST(NearestFloat, TiesGoToEvenAtBothEndsOfTheRange) {
  // This is halfway between the largest float and 2^128.
  const std::string top = "340282356779733661637539395458142568448";
  // The largest float has an odd significand, so the even neighbor of this tie is 2^128, which is
  // infinity. The second argument settles a tie: -1 rounds as if the value lay just below the
  // digits, and 1 as if just above.
  EXPECT_EQ(NearestFloat(Decimal(top, 0), 0), INFINITY);
  EXPECT_EQ(NearestFloat(Decimal(top, 0), -1), 0x1.fffffep127f);
  EXPECT_EQ(
      NearestFloat(Decimal("340282356779733661637539395458142568447", 0), 0),
      0x1.fffffep127f);
  // This is half the smallest subnormal, 2^-150.
  const std::string half =
      "700649232162408535461864791644958065640130970938257885878534141944895"
      "541342930300743319094181060791015625";
  EXPECT_EQ(NearestFloat(Decimal(half, -150), 0), 0.0f);
  EXPECT_EQ(NearestFloat(Decimal(half, -150), 1), 0x1p-149f);
  // The extra digit with the power one lower adds one unit in the 151st decimal place, which is
  // enough to leave the tie and round up.
  EXPECT_EQ(NearestFloat(Decimal(half + "1", -151), 0), 0x1p-149f);
}

TEST(BeyondExtended, TurnsHalfwayAboveTheLargestExtendedValue) {
  // These are the first 40 digits of (2^65 - 1) * 2^16319, a number of
  // 4933 digits.
  const std::string below = "1189731495357231765053511589829488667966";
  const std::string above = "1189731495357231765053511589829488667967";
  // 40 digits and a power of 4893 make 4933 digits. The exact limit begins with the digits of
  // below and goes on, so it lies between the two values.
  EXPECT_FALSE(BeyondExtended(Decimal(below, 4893), 0));
  EXPECT_TRUE(BeyondExtended(Decimal(above, 4893), 0));
  EXPECT_FALSE(BeyondExtended(Decimal("1", 4932), 0));
  EXPECT_TRUE(BeyondExtended(Decimal("12", 4931), 0));
  // Zero stays zero whatever its power, so the power alone must not decide.
  EXPECT_FALSE(BeyondExtended(Decimal("0", 99999), 0));
}

TEST(TakeExponent, ReadsMarkSignAndDigits) {
  int64_t exponent;
  size_t i = 0;
  EXPECT_TRUE(TakeExponent("e-12x", i, &exponent));
  EXPECT_EQ(exponent, -12);
  // The index is advanced past the mark, the sign and the digits, and stops at the x. Without a
  // mark it stays put and the exponent is 0, which counts as success.
  EXPECT_EQ(i, 4u);
  i = 0;
  EXPECT_TRUE(TakeExponent("x", i, &exponent));
  EXPECT_EQ(exponent, 0);
  EXPECT_EQ(i, 0u);
  i = 0;
  EXPECT_FALSE(TakeExponent("E+", i, &exponent));
  i = 0;
  EXPECT_TRUE(TakeExponent("E99999999999999999999", i, &exponent));
  // Twenty nines do not fit in an int64_t, so the result is held at this bound instead of
  // overflowing.
  EXPECT_EQ(exponent, 1000000000);
}

struct HexCase {
  std::string token;
  bool invalid;
  // Checked for invalid tokens too: nine digits are invalid but still leave the low 32 bits,
  // 0x23456789.
  uint32_t number;
};

TEST(ReferenceHex, FollowsThePromptRules) {
  // One prefix, $ or 0x, and one final h are dropped in either case of letter; a second of either
  // makes the token invalid. A token with no digits left is a valid 0.
  const HexCase cases[] = {
      {"fff0", false, 0xFFF0},
      {"$fff0H", false, 0xFFF0},
      {"0XFFF0h", false, 0xFFF0},
      {"000000000000fff0", false, 0xFFF0},
      {"", false, 0},
      {"$", false, 0},
      {"0x", false, 0},
      {"h", false, 0},
      {"8000fff0", false, 0x8000FFF0},
      {"123456789", true, 0x23456789},
      {"x10", true, 0x10},
      {"$$10", true, 0x10},
      {"00x10", true, 0x10},
      {"0x$10", true, 0x10},
      {"fffg", true, 0},
      {"10hh", true, 0},
      {"xyz", true, 0},
      {"\tfff0", true, 0xFFF0},
  };
  for (const HexCase &c : cases) {
    const TReferenceHex hex = ReferenceHex(c.token);
    EXPECT_EQ(hex.Invalid, c.invalid) << c.token;
    EXPECT_EQ(hex.Number, c.number) << c.token;
  }
}

TEST(ReferenceToken, TakesTheFirstRunBetweenSeparators) {
  EXPECT_EQ(ReferenceToken("  fff0  more", 31), "fff0");
  EXPECT_EQ(ReferenceToken("\r\f fff0\rx", 31), "fff0");
  // A tab is no separator, unlike the space, carriage return and form feed above, so it stays in
  // the token.
  EXPECT_EQ(ReferenceToken("\tfff0", 31), "\tfff0");
  EXPECT_EQ(ReferenceToken("0x FFF0", 31), "0x");
  // The second argument is the most characters kept.
  EXPECT_EQ(ReferenceToken("  abcdef", 4), "abcd");
  EXPECT_EQ(ReferenceToken("   ", 31), "");
}

TEST(ReferenceEntry, PrintsTheMessagesInOrder) {
  const std::string large = "Address to large\r\n";
  const std::string boundary =
      "Base address must be on 16 byte boudnary (make last digit zero)\r\n";
  const std::string redo =
      "Invalid hex address, Re-do (or ctrl-break to abort)\r\n\r\n";
  EXPECT_EQ(ReferenceEntry("fff8").Messages, boundary + redo);
  EXPECT_EQ(ReferenceEntry("10000").Messages, large + redo);
  // 12345h is above FFFFh and ends in 5, so it earns both complaints before the prompt to try
  // again.
  EXPECT_EQ(ReferenceEntry("12345").Messages, large + boundary + redo);
  EXPECT_EQ(ReferenceEntry("xyz").Messages, redo);
  // As a signed 32-bit number this would be negative and seem small; it must count as too large.
  EXPECT_EQ(ReferenceEntry("80000000").Messages, large + redo);
  // An empty entry reads as 0, which is in range and ends in a zero digit.
  EXPECT_TRUE(ReferenceEntry("").Accepted);
  EXPECT_TRUE(ReferenceEntry(" fff0 more").Accepted);
  EXPECT_FALSE(ReferenceEntry("fff8").Accepted);
}

} // namespace
