#include "patcher/hex_input.h"

static bool IsSeparator(char c) { return c == '\f' || c == '\r' || c == ' '; }

// Setting bit 5 maps exactly the two cases of a letter to its lower case;
// no other character maps to a letter's lower case.
static char Fold(char c) { return c | 0x20; }

// 0 to 15 for a hexadecimal digit, -1 for anything else.
static int DigitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  c = Fold(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

void TrimToken(TShortText &s, uint8_t capacity) {
  uint8_t from = 0, length = 0;
  while (from < s.Length && IsSeparator(s.Chars[from]))
    ++from;
  while (from < s.Length && !IsSeparator(s.Chars[from]) && length < capacity)
    s.Chars[length++] = s.Chars[from++];
  s.Length = length;
}

// The scan runs from the right end leftwards over at most eight digits,
// so a prefix is whatever the digits and leading zeros leave over.
void ParseHex(TShortText &s, THexValue &value, bool &invalid) {
  TrimToken(s, kShortTextCapacity);
  const char *c = s.Chars;
  unsigned left = s.Length; // characters not yet scanned
  if (left && Fold(c[left - 1]) == 'h')
    --left;
  unsigned end = left, stop = left > 8 ? left - 8 : 0;
  while (left > stop && DigitValue(c[left - 1]) >= 0)
    --left;
  uint32_t bits = 0;
  for (unsigned i = left; i < end; ++i)
    bits = bits << 4 | (uint32_t)DigitValue(c[i]);
  value.Bit31Set = bits >> 31;
  value.LowBits = (int32_t)(bits & 0x7FFFFFFF);
  while (left && c[left - 1] == '0')
    --left;
  invalid = !(left == 0 || (left == 1 && c[0] == '$') ||
              (left == 2 && c[0] == '0' && Fold(c[1]) == 'x'));
}
