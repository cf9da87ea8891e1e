#include "patcher/hex_input.h"

static bool IsSeparator(char c) { return c == '\f' || c == '\r' || c == ' '; }

// Setting bit 5 maps exactly the two cases of a letter to its lower case;
// no other character maps to a letter's lower case.
static char Fold(char c) { return c | 0x20; }

// 0 to 15 for a hexadecimal digit, 16 for anything else. Narrow types and
// pointer walks keep this small in the 16-bit builds, which share it.
static uint8_t DigitValue(char c) {
  uint8_t d = uint8_t(c - '0');
  if (d < 10)
    return d;
  d = uint8_t(Fold(c) - 'a');
  return d < 6 ? uint8_t(d + 10) : 16;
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
bool ParseHexToken(const char *first, const char *end, uint32_t &number) {
  const char *left = end;
  if (left != first && Fold(left[-1]) == 'h')
    --left;
  uint32_t bits = 0;
  for (uint8_t shift = 0; left != first && shift < 32; shift += 4) {
    uint8_t digit = DigitValue(left[-1]);
    if (digit > 15)
      break;
    bits |= uint32_t(digit) << shift;
    --left;
  }
  number = bits;
  while (left != first && left[-1] == '0')
    --left;
  switch (uint8_t(left - first)) {
  case 0:
    return true;
  case 1:
    return first[0] == '$';
  case 2:
    return first[0] == '0' && Fold(first[1]) == 'x';
  }
  return false;
}

void ParseHex(TShortText &s, THexValue &value, bool &invalid) {
  TrimToken(s, kShortTextCapacity);
  uint32_t number;
  invalid = !ParseHexToken(s.Chars, s.Chars + s.Length, number);
  value.Bit31Set = number >> 31;
  value.LowBits = (int32_t)(number & 0x7FFFFFFF);
}
