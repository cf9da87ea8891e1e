// This holds TrimToken and ParseHex against the address prompt's rules read
// directly. The first byte is the capacity for a TrimToken of its own; the
// rest, up to the 31 characters the prompt keeps, is the text.
#include <string>

#include "core/hex_input.h"
#include "fuzz/finding.h"
#include "fuzz/hex_reference.h"

namespace {

// These move text between the prompt's form and a string.
TShortText ShortText(const std::string &s) {
  TShortText text;
  text.Length = (uint8_t)s.size();
  s.copy(text.Chars, s.size());
  return text;
}

std::string String(const TShortText &text) {
  return std::string(text.Chars, text.Length);
}

} // namespace

// TrimToken is tried at the input's own capacity, and ParseHex at the
// prompt's, as the prompt calls it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0)
    return 0;
  const uint8_t capacity = data[0];
  const std::string line((const char *)data + 1, size - 1);
  const std::string text = line.substr(0, kShortTextCapacity);

  TShortText trimmed = ShortText(text);
  TrimToken(trimmed, capacity);
  const std::string wantTrimmed = ReferenceToken(text, capacity);
  if (String(trimmed) != wantTrimmed)
    Fail(data, size, "TrimToken gives \"%s\", reference \"%s\"",
         String(trimmed).c_str(), wantTrimmed.c_str());

  TShortText s = ShortText(text);
  THexValue value;
  bool invalid;
  ParseHex(s, value, invalid);
  const std::string token = ReferenceToken(text, kShortTextCapacity);
  if (String(s) != token)
    Fail(data, size, "ParseHex leaves \"%s\", reference token \"%s\"",
         String(s).c_str(), token.c_str());
  const TReferenceHex want = ReferenceHex(token);
  if (invalid != want.Invalid)
    Fail(data, size, "invalid is %d, reference %d", invalid, want.Invalid);
  if (value.Bit31Set != (want.Number >> 31 != 0) ||
      (uint32_t)value.LowBits != (want.Number & 0x7FFFFFFF))
    Fail(data, size, "value bit 31 %d, low bits 0x%X; reference 0x%X",
         value.Bit31Set, (unsigned)value.LowBits, want.Number);
  return 0;
}
