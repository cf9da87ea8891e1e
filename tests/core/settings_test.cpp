/*
 * Holds the table of eight multiplier settings to a second copy written out here, and checks the
 * ways into it: by index, by ratio code and by tenths. TenthsOf turns a typed float into the
 * tenths that SettingByTenths looks up, so its rounding decides which setting a value selects. A
 * change to the table must be made in kRows too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/settings.h"

namespace {

struct Row {
  unsigned index;
  const char *label;
  int tenths;
  unsigned code;
  uint16_t word;
};

const Row kRows[] = {
    {1, "2.0", 20, 4, 0x128A}, {2, "3.0", 30, 5, 0x12AA},
    {3, "3.5", 35, 7, 0x12EA}, {4, "4.0", 40, 2, 0x124A},
    {5, "4.5", 45, 0, 0x120A}, {6, "5.0", 50, 1, 0x122A},
    {7, "5.5", 55, 3, 0x126A}, {8, "6.0", 60, 6, 0x12CA},
};

TEST(Settings, EveryRowAgreesWithItselfAndEveryLookUp) {
  for (const Row &r : kRows) {
    SCOPED_TRACE(r.label);
    const TMultiplierSetting *s = SettingByIndex(r.index);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Index, r.index);
    EXPECT_STREQ(s->Label, r.label);
    EXPECT_EQ(s->Tenths, r.tenths);
    EXPECT_FLOAT_EQ(s->Multiplier, r.tenths / 10.0f);
    EXPECT_EQ(s->RatioCode, r.code);
    EXPECT_EQ(s->ControlWord, r.word);
    // For 5.5 the code is 3: 0x1200 + 3 * 32 + 0x0A = 0x126A.
    EXPECT_EQ(s->ControlWord, 0x1200 + r.code * 32 + 0x0A);
    EXPECT_EQ(RatioCodeOf(s->ControlWord), r.code);
    // Pointers are compared, so every look-up must return the same row, not an equal copy.
    EXPECT_EQ(SettingByRatioCode(r.code), s);
    EXPECT_EQ(SettingByTenths(r.tenths), s);
  }
}

TEST(Settings, OnlyTheEightValuesFindARow) {
  EXPECT_EQ(SettingByIndex(0), nullptr);
  EXPECT_EQ(SettingByIndex(9), nullptr);
  int found = 0;
  for (int32_t t = -100; t <= 1000; ++t)
    found += SettingByTenths(t) != nullptr;
  EXPECT_EQ(found, 8);
  EXPECT_EQ(SettingByTenths(25), nullptr);
  // 65591 would become 55, a valid setting, if the value were cut to 16 bits.
  EXPECT_EQ(SettingByTenths(65536 + 55), nullptr);
}

TEST(Settings, EveryPortValueDecodesByBitsSevenToFive) {
  for (uint32_t v = 0; v <= 0xFFFF; ++v) {
    const TMultiplierSetting *s = SettingByRatioCode(RatioCodeOf((uint16_t)v));
    ASSERT_EQ(s->RatioCode, (v >> 5) & 7) << v;
  }
  EXPECT_STREQ(SettingByRatioCode(RatioCodeOf(0x0000))->Label, "4.5");
  EXPECT_STREQ(SettingByRatioCode(RatioCodeOf(0x00E0))->Label, "3.5");
}

struct TenthsCase {
  float x;
  bool valid;
  int32_t tenths;
};

// The product must not be rounded to float before it is rounded to an integer. 3.45f is slightly
// above 3.45, so ten times it is just over 34.5 and gives 35; a float product would be exactly
// 34.5 and give 34. True ties go to even: 2.5 gives 2, 7.5 gives 8.
TEST(Settings, TenthsRoundTheExactProductToNearestEven) {
  const float inf = std::numeric_limits<float>::infinity();
  const TenthsCase cases[] = {
      {2.0f, true, 20},
      {2.04f, true, 20},
      {2.06f, true, 21},
      {5.46f, true, 55},
      {5.44f, true, 54},
      {3.45f, true, 35},
      {5.45f, true, 54},
      {2.05f, true, 20},
      {1.95f, true, 20},
      {6.05f, true, 61},
      {4.95f, true, 49},
      {-6.0f, true, -60},
      {0.25f, true, 2},
      {0.75f, true, 8},
      {1e5f, true, 1000000},
      {214748352.0f, true, 2147483520},
      {-214748352.0f, true, -2147483520},
      {214748368.0f, false, 0},
      {-214748368.0f, false, 0},
      {1e10f, false, 0},
      {inf, false, 0},
      {-inf, false, 0},
      {std::nanf(""), false, 0},
  };
  for (const TenthsCase &c : cases) {
    TTenths t = TenthsOf(c.x);
    EXPECT_EQ(t.Valid, c.valid) << c.x;
    if (c.valid) {
      EXPECT_EQ(t.Value, c.tenths) << c.x;
    }
  }
}

} // namespace
