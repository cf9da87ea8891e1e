#include "fuzz/hex_reference.h"

namespace {

// The rules are spelt out character class by character class, so that the
// reference shares no trick with the reader it checks.
bool IsSeparator(char c) { return c == '\f' || c == '\r' || c == ' '; }

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
         (c >= 'A' && c <= 'F');
}

bool IsSuffix(char c) { return c == 'h' || c == 'H'; }

// Tells whether the text after a prefix is zeros, then at most eight
// digits.
bool IsDigitsPart(const std::string &s) {
  size_t significant = s.find_first_not_of('0');
  // Empty or all zeros, so a bare 0x or a lone h is well formed.
  if (significant == std::string::npos)
    return true;
  for (char c : s)
    if (!IsHexDigit(c))
      return false;
  // Leading zeros are not counted: 0000012345678 has 13 characters but only 8 significant ones,
  // and passes.
  return s.size() - significant <= 8;
}

// Tells whether the token is well-formed with this prefix.
bool WellFormedAfter(const std::string &token, const std::string &prefix) {
  if (token.compare(0, prefix.size(), prefix) != 0)
    return false;
  std::string rest = token.substr(prefix.size());
  if (!rest.empty() && IsSuffix(rest.back()))
    rest.pop_back();
  return IsDigitsPart(rest);
}

} // namespace

// The token is cut only after it is found, as the prompt cuts it.
std::string ReferenceToken(const std::string &text, size_t capacity) {
  size_t start = 0;
  while (start < text.size() && IsSeparator(text[start]))
    ++start;
  size_t end = start;
  while (end < text.size() && !IsSeparator(text[end]))
    ++end;
  return text.substr(start, end - start).substr(0, capacity);
}

// The number is read from the right, where the digits that count are,
// whatever came before them.
TReferenceHex ReferenceHex(const std::string &token) {
  TReferenceHex hex;
  hex.Invalid = !(WellFormedAfter(token, "") || WellFormedAfter(token, "$") ||
                  WellFormedAfter(token, "0x") || WellFormedAfter(token, "0X"));
  std::string digits = token;
  if (!digits.empty() && IsSuffix(digits.back()))
    digits.pop_back();
  size_t first = digits.size();
  // For 0x1234h the walk stops at the x and leaves 1234; for 12G45 it leaves 45.
  while (first > 0 && IsHexDigit(digits[first - 1]))
    --first;
  digits = digits.substr(first);
  if (digits.size() > 8)
    digits = digits.substr(digits.size() - 8);
  // Eight digits at most fit 32 bits; stoul would throw on an empty string.
  hex.Number = digits.empty() ? 0 : (uint32_t)std::stoul(digits, nullptr, 16);
  return hex;
}

// The two range messages come before the closing one, in this order, and
// both may appear for one entry.
TReferenceEntry ReferenceEntry(const std::string &line) {
  const TReferenceHex hex =
      ReferenceHex(ReferenceToken(line.substr(0, 31), 31));
  TReferenceEntry entry{"", !hex.Invalid};
  // The checks add up: 12345 is above FFFF and ends in 5, so it gets both messages and then the
  // closing one.
  if (hex.Number > 0xFFFF) {
    entry.Messages += "Address to large\r\n";
    entry.Accepted = false;
  }
  if (hex.Number & 0xF) {
    entry.Messages +=
        "Base address must be on 16 byte boudnary (make last digit zero)\r\n";
    entry.Accepted = false;
  }
  if (!entry.Accepted)
    entry.Messages += "Invalid hex address, Re-do (or ctrl-break to abort)"
                      "\r\n\r\n";
  return entry;
}
