#include "checker/line.h"

#include <stdarg.h>

#include "platform/platform.h"

// The values start in this column, after the longest label.
constexpr uint8_t kValueColumn = 14;

namespace {

// One call's text, the longest a line with its label.
struct {
  char Text[128];
  uint8_t Length;
} Out;

void PutChar(char c) { Out.Text[Out.Length++] = c; }

// At least `digits` of them, more where the value needs them.
void PutDigits(uint32_t value, uint32_t radix, uint8_t digits) {
  char text[10];
  uint8_t count = 0;
  do {
    text[count++] = "0123456789ABCDEF"[value % radix];
    value /= radix;
  } while (count < digits || value);
  while (count)
    PutChar(text[--count]);
}

} // namespace

void Say(const char *format, ...) {
  va_list args;
  va_start(args, format);
  Out.Length = 0;
  for (; *format; ++format) {
    char c = *format;
    if (c == '\t') {
      while (Out.Length < kValueColumn)
        PutChar(' ');
    } else if (c > TENTHS[0]) {
      PutChar(c);
    } else if (c == TEXT[0]) {
      for (const char *text = va_arg(args, const char *); *text; ++text)
        PutChar(*text);
    } else {
      uint32_t value = va_arg(args, uint32_t);
      if (c == TENTHS[0]) {
        PutDigits(value / 10, 10, 1);
        PutChar('.');
        value %= 10;
      }
      static const uint8_t kDigits[] = {1, 4, 8, 2, 1};
      PutDigits(value, c == HEX4[0] || c == HEX8[0] || c == HEX2[0] ? 16 : 10,
                kDigits[c - DECIMAL[0]]);
    }
  }
  va_end(args);
  platform::WriteOut(Out.Text, Out.Length);
}
