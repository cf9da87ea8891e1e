// This is the hexadecimal number reader of the address prompt: up to eight
// digits, a 32-bit result, an optional "$" or "0x" prefix and "h" suffix.
#pragma once

#include <stdint.h>

// The address prompt keeps its text in this form, at most 31 characters
// with a length byte before them.
constexpr uint8_t kShortTextCapacity = 31;
struct TShortText {
  uint8_t Length;
  char Chars[kShortTextCapacity];
};

// The patcher's range checks read a parsed number in this form: bit 31 as a
// flag, and the rest as a signed value that is never negative.
struct THexValue {
  bool Bit31Set;
  int32_t LowBits; // the number with bit 31 cleared
};

// Replaces s by its first token (separators: form feed, CR, space), cut to
// capacity characters.
void TrimToken(TShortText &s, uint8_t capacity);

// Parses the token from first up to end (no separators in it, at most 255
// characters: its length is kept in a byte) into number, the digits read
// even when the text is not well-formed; returns whether it is. The
// initializer's driver reads its argument with it.
bool ParseHexToken(const char *first, const char *end, uint32_t &number);

// Leaves s holding its token and parses it. value holds the digits read
// even when invalid is set.
void ParseHex(TShortText &s, THexValue &value, bool &invalid);
