#include "setup/report.h"

#include "platform/platform.h"

namespace {

// The longest line, a file's path, a line number and a line of 127
// characters, fits.
struct {
  char Text[256];
  uint8_t Length;
} Line;

} // namespace

// The line keeps room for its CR LF; the rest of a longer one is cut.
void Put(const boot::TSpan &span) {
  uint16_t count = span.Length,
           room = (uint16_t)(sizeof Line.Text - 2 - Line.Length);
  if (count > room)
    count = room;
  __builtin_memcpy(Line.Text + Line.Length, span.Text, count);
  Line.Length = (uint8_t)(Line.Length + count);
}

char *Append(char *to, const char *text) {
  while ((*to = *text++) != 0)
    ++to;
  return to;
}

void Put(const char *text) { Put({text, Length(text)}); }

void PutNumber(uint16_t n) {
  char digits[5];
  uint8_t count = 0;
  do
    digits[4 - count++] = (char)('0' + n % 10);
  while (n /= 10);
  Put({digits + 5 - count, count});
}

void Show() {
  Line.Text[Line.Length++] = '\r';
  Line.Text[Line.Length++] = '\n';
  platform::WriteOut(Line.Text, Line.Length);
  Line.Length = 0;
}

void Say(const char *text) {
  Put(text);
  Show();
}
