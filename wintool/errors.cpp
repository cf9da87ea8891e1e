#include "wintool/errors.h"

#include "core/io_base.h"

// These are indexed by TErrorKind, up to the file errors, whose text
// depends on their code.
static const char *const kMessages[] = {"", "Floating point overflow",
                                        "Invalid floating point operation",
                                        "Privileged instruction"};

// Messages of the file error codes 2 to 5; other codes show their number.
static const char *const kFileMessages[] = {
    "File not found", "Invalid filename", "Too many open files",
    "File access denied"};

// Copies text without its NUL and returns where the next text goes.
static char *Append(char *out, const char *text) {
  while (*text)
    *out++ = *text++;
  return out;
}

// Writes value in decimal; five digits hold every 16-bit error code.
static char *AppendDecimal(char *out, unsigned value) {
  // Enough for any 16-bit code, up to 65535.
  char digits[5];
  unsigned count = 0;
  // Digits come out last first, so 120 is stored as 0, 2, 1 and copied backwards; zero still gives
  // one digit.
  do {
    digits[count++] = (char)('0' + value % 10);
    value /= 10;
  } while (value);
  while (count)
    *out++ = digits[--count];
  return out;
}

// A file error with no message of its own shows its number, so that the
// user still learns which error it was.
void ErrorText(TError error, char (&text)[kErrorTextSize]) {
  char *out = text;
  if (error.Kind == TErrorKind::LowBase) {
    out = Append(out, "The I/O base ");
    WriteIoBase(error.Code, out);
    out = Append(out + 4, " is below 0100; nothing changed");
  } else if (error.Kind != TErrorKind::InOut)
    out = Append(out, kMessages[(int)error.Kind]);
  else if (error.Code >= 2 && error.Code <= 5)
    out = Append(out, kFileMessages[error.Code - 2]);
  else
    out = AppendDecimal(Append(out, "I/O error "), error.Code);
  out[0] = '.';
  out[1] = '\0';
}
