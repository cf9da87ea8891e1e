/*
 * Checks ParseMultiplierText against two tables of literal texts, one it must accept with the
 * exact float it must store, one it must refuse. Both go through Parse, which takes the length
 * from strlen; a last test passes a shorter length of its own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "core/multiplier_text.h"

namespace {

// Parses a NUL-terminated text, for the tables of literal cases.
bool Parse(const char *text, float *value) {
  return ParseMultiplierText(text, std::strlen(text), value);
}

struct Accepted {
  const char *text;
  float value;
};

TEST(MultiplierText, AcceptsEverySpellingOfTheGrammar) {
  const float inf = std::numeric_limits<float>::infinity();
  const Accepted cases[] = {
      {"6", 6.0f},       {"+6", 6.0f},
      {"06", 6.0f},      {"6.0", 6.0f},
      {"6.00", 6.0f},    {"60e-1", 6.0f},
      {"0.6E1", 6.0f},   {".6e1", 6.0f},
      {"6.", 6.0f},      {".", 0.0f},
      {"-6", -6.0f},     {"5.5", 5.5f},
      {"3.45", 3.45f},   {"2.05", 2.05f},
      {"1e5", 1e5f},     {"  4.5", 4.5f},
      {"6e+0", 6.0f},    {"0e99999", 0.0f},
      {"1e39", inf},     {"1e-99999", 0.0f},
      {".e5", 0.0f},     {"1e4000", inf},
      {"1e-4000", 0.0f}, {"600000000000000000000000000000e-29", 6.0f},
  };
  for (const Accepted &c : cases) {
    // -1 is no case's value, so a parser that returned true but stored nothing would fail the
    // comparison.
    float v = -1.0f;
    ASSERT_TRUE(Parse(c.text, &v)) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(MultiplierText, RefusesEverythingElse) {
  // 1e4933 and 1e5000 are refused, while 1e4000 above is accepted as infinity.
  const char *cases[] = {"",     "+",   "-",      "e5",     "+e5",     "6e",
                         "6e+",  "6,0", "6x",     "x6",     "\"6\"",   "6..0",
                         "6.0.", "6 ",  "1e5000", "1e4933", "1e12345", "6e1e1",
                         "--6",  "+-6", "0x6",    "six"};
  for (const char *text : cases) {
    float v;
    EXPECT_FALSE(Parse(text, &v)) << "'" << text << "'";
  }
}

TEST(MultiplierText, ReadsOnlyTheGivenLength) {
  float v;
  // Reading on to the x would refuse the text, as 6x is refused above.
  ASSERT_TRUE(ParseMultiplierText("5.5x", 3, &v));
  EXPECT_EQ(v, 5.5f);
}

} // namespace
