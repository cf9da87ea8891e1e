/*
 * Checks how typed text becomes a hexadecimal number: first cut down to one token, then read as
 * digits with an optional prefix and suffix. Both steps work in place on a length-counted buffer,
 * so the tables give the text left behind as well as the result. The number comes back as bit 31
 * and the 31 bits below it, with a separate flag for characters that do not belong.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/hex_input.h"

namespace {

// These move text between the prompt's form and a string.
TShortText Text(const std::string &s) {
  // The string must fit in Chars, as copy writes all of it and adds no terminator; Length alone
  // marks the end.
  TShortText text{};
  text.Length = (uint8_t)s.size();
  s.copy(text.Chars, s.size());
  return text;
}

std::string String(const TShortText &text) {
  return std::string(text.Chars, text.Length);
}

struct TrimCase {
  std::string In;
  uint8_t Capacity;
  std::string Token;
};

TEST(TrimToken, KeepsTheFirstTokenCutToCapacity) {
  // Space, carriage return and form feed separate tokens; tab and vertical tab do not. Capacity
  // counts from the token's first character, so leading spaces use none of it. The vertical tab's
  // literal is split because its hex escape would otherwise swallow the c and d.
  const TrimCase cases[] = {
      {"fff0", 31, "fff0"},
      {"  fff0  more", 31, "fff0"},
      {"\r\f fff0\rx", 31, "fff0"},
      {"\tfff0", 31, "\tfff0"}, // a tab is no separator
      {"ab\x0b"
       "cd e",
       31,
       "ab\x0b"
       "cd"},
      {"   ", 31, ""},
      {"", 31, ""},
      {"0x fff0", 31, "0x"},
      {"abcdef", 4, "abcd"},
      {"  abcdef", 4, "abcd"},
  };
  for (const TrimCase &c : cases) {
    TShortText text = Text(c.In);
    TrimToken(text, c.Capacity);
    EXPECT_EQ(String(text), c.Token) << '"' << c.In << '"';
  }
}

struct HexCase {
  std::string In;
  std::string Token;
  // The top bit is kept apart so that LowBits stays non-negative: 8000fff0 gives true and 0xFFF0.
  bool Bit31;
  int32_t LowBits;
  bool Invalid;
};

TEST(ParseHex, ReadsPrefixDigitsAndSuffix) {
  // Digits are read from the right until one does not fit, and anything then left over makes the
  // input invalid. So x10 still yields 0x10, while fffg stops at once and yields 0. Empty input or
  // a bare prefix is a valid 0.
  const HexCase cases[] = {
      {"fff0", "fff0", false, 0xFFF0, false},
      {"FFF0", "FFF0", false, 0xFFF0, false},
      {"$fff0", "$fff0", false, 0xFFF0, false},
      {"0xFFF0", "0xFFF0", false, 0xFFF0, false},
      {"0XFFF0", "0XFFF0", false, 0xFFF0, false},
      {"fff0h", "fff0h", false, 0xFFF0, false},
      {"FFF0H", "FFF0H", false, 0xFFF0, false},
      {"0FFF0", "0FFF0", false, 0xFFF0, false},
      {"0000000000000000000000000FFF0", "0000000000000000000000000FFF0", false,
       0xFFF0, false},
      {"$fff0H", "$fff0H", false, 0xFFF0, false},
      {"0x0000fff0h", "0x0000fff0h", false, 0xFFF0, false},
      {"  fff0  and more", "fff0", false, 0xFFF0, false},
      {"AbCd", "AbCd", false, 0xABCD, false},
      {"", "", false, 0, false},
      {"$", "$", false, 0, false},
      {"0x", "0x", false, 0, false},
      {"h", "h", false, 0, false},
      {"0", "0", false, 0, false},
      {"0x FFF0", "0x", false, 0, false},
      {"7fffffff", "7fffffff", false, 0x7FFFFFFF, false},
      {"80000000", "80000000", true, 0, false},
      {"8000fff0", "8000fff0", true, 0xFFF0, false},
      {"ffffffff", "ffffffff", true, 0x7FFFFFFF, false},
      // Nine digits: the scan keeps the last eight, the ninth is left over.
      {"123456789", "123456789", false, 0x23456789, true},
      {"900000000", "900000000", false, 0, true},
      {"x10", "x10", false, 0x10, true},
      {"$$10", "$$10", false, 0x10, true},
      {"00x10", "00x10", false, 0x10, true},
      {"0x$10", "0x$10", false, 0x10, true},
      {"fffg", "fffg", false, 0, true},
      {"10hh", "10hh", false, 0, true},
      {"xyz", "xyz", false, 0, true},
      {"1x", "1x", false, 0, true},
      {"\tfff0", "\tfff0", false, 0xFFF0, true},
      {"h10", "h10", false, 0x10, true},
  };
  for (const HexCase &c : cases) {
    TShortText text = Text(c.In);
    // The outputs start out wrong, LowBits at -1 and the flag opposite to the expected one, so a
    // value that ParseHex forgets to write shows up.
    THexValue value{true, -1};
    bool invalid = !c.Invalid;
    ParseHex(text, value, invalid);
    EXPECT_EQ(String(text), c.Token) << '"' << c.In << '"';
    EXPECT_EQ(value.Bit31Set, c.Bit31) << '"' << c.In << '"';
    EXPECT_EQ(value.LowBits, c.LowBits) << '"' << c.In << '"';
    EXPECT_EQ(invalid, c.Invalid) << '"' << c.In << '"';
  }
}

} // namespace
