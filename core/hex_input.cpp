#include "core/hex_input.h"

// Form feed, CR and space end a token; a tab does not, and is read as a
// bad digit.
static bool IsSeparator(char c) { return c == '\f' || c == '\r' || c == ' '; }

// Setting bit 5 maps exactly the two cases of a letter to its lower case;
// no other character maps to a letter's lower case.
static char Fold(char c) { return c | 0x20; }

// Returns 0 to 15 for a hexadecimal digit and 16 for anything else, so that
// one comparison rejects every other character.
static uint8_t DigitValue(uint8_t c) {
  if (c <= '9')
    return uint8_t(c - '0');
  c = uint8_t(Fold(c) - 'a');
  return c < 6 ? uint8_t(c + 10) : 16;
}

// Skips the leading separators and moves the token to the front, in place,
// so that the caller's buffer needs no copy.
void TrimToken(TShortText &s, uint8_t capacity) {
  uint8_t from = 0, length = 0;
  while (from < s.Length && IsSeparator(s.Chars[from]))
    ++from;
  while (from < s.Length && !IsSeparator(s.Chars[from]) && length < capacity)
    s.Chars[length++] = s.Chars[from++];
  s.Length = length;
}

// One pass from the left after the suffix, the prefix and the leading
// zeros: a non-digit restarts the number, so it ends up holding the last
// eight digits. A byte count and narrow digits keep this small in the
// 16-bit builds, which share it (tokens are far shorter than 256).
bool ParseHexToken(const char *first, const char *end, uint32_t &number) {
  uint8_t length = uint8_t(end - first);
  if (length && Fold(first[length - 1]) == 'h')
    --length;
  if (length && *first == '$') {
    ++first;
    --length;
  } else if (length >= 2 && *first == '0' && Fold(first[1]) == 'x') {
    first += 2;
    length -= 2;
  }
  while (length && *first == '0') {
    ++first;
    --length;
  }
  bool wellFormed = length <= 8;
  uint32_t bits = 0;
  for (; length; --length) {
    uint8_t digit = DigitValue(*first++);
    if (digit > 15) {
      bits = 0;
      wellFormed = false;
    } else
      bits = bits << 4 | digit;
  }
  number = bits;
  return wellFormed;
}

// Splits the parsed number at bit 31 for the patcher's range checks.
void ParseHex(TShortText &s, THexValue &value, bool &invalid) {
  TrimToken(s, kShortTextCapacity);
  uint32_t number;
  invalid = !ParseHexToken(s.Chars, s.Chars + s.Length, number);
  value.Bit31Set = number >> 31;
  value.LowBits = (int32_t)(number & 0x7FFFFFFF);
}
