#include "checker/line.h"

#include <stdarg.h>

#include "platform/platform.h"

// The values start in this column, after the longest label.
constexpr uint8_t kValueColumn = 14;

namespace {

// Out collects one call's text, so that a line goes out with one DOS
// write; it holds the longest, two lines of a value under its label.
// LineStart is where the current line starts, from which a tab pads.
struct {
  char Text[160];
  uint8_t Length, LineStart;
} Out;

// Adds a character and notes where a new line starts.
void PutChar(char c) {
  Out.Text[Out.Length++] = c;
  if (c == '\n')
    Out.LineStart = Out.Length;
}

// Writes the value in the radix with at least `digits` digits, more where
// the value needs them.
void PutDigits(uint32_t value, uint8_t radix, uint8_t digits) {
  char text[10];
  uint8_t count = 0;
  do {
    text[count++] = "0123456789ABCDEF"[value % radix];
    value /= radix;
  } while (count < digits || value);
  while (count)
    PutChar(text[--count]);
}

// The labels are kept once, in the order of line.h's codes, each ended by
// a NUL, since most are written by several formats.
const char kLabels[] = "Processor:\0Mode:\0I/O block:\0Control port:\0"
                       "Marker file:\0Core clock:\0Files:\0Boot:\0Mismatch:\0"
                       "Verdict:";

// Writes a string up to its NUL.
void PutText(const char *text) {
  while (*text)
    PutChar(*text++);
}

// Pads the current line with blanks to the value column.
void PadToValues() {
  while (Out.Length - Out.LineStart < kValueColumn)
    PutChar(' ');
}

} // namespace

// Walks the format: a label code writes its label and pads, a value code
// takes its argument, and every other character is written as it stands.
void Say(const char *format, ...) {
  va_list args;
  va_start(args, format);
  Out.Length = Out.LineStart = 0;
  for (; *format; ++format) {
    char c = *format;
    if (c == '\t') {
      PadToValues();
    } else if (c >= PROCESSOR[0] && c < ' ') {
      const char *label = kLabels;
      for (char code = PROCESSOR[0]; code < c; ++code)
        while (*label++)
          ;
      PutText(label);
      PadToValues();
    } else if (c > BITS2[0]) {
      PutChar(c);
    } else if (c == TEXT[0]) {
      PutText(va_arg(args, const char *));
    } else {
      uint32_t value = va_arg(args, uint32_t);
      if (c == TENTHS[0]) {
        PutDigits(value / 10, 10, 1);
        PutChar('.');
        value %= 10;
      }
      // The radix and the fewest digits of DECIMAL, HEX4, HEX8, HEX2,
      // TENTHS, whose last digit is written as DECIMAL writes it, and BITS2.
      static const uint8_t kForms[][2] = {{10, 1}, {16, 4}, {16, 8},
                                          {16, 2}, {10, 1}, {2, 2}};
      const uint8_t *form = kForms[c - DECIMAL[0]];
      PutDigits(value, form[0], form[1]);
    }
  }
  va_end(args);
  platform::WriteOut(Out.Text, Out.Length);
}
