#include "setup/boot_text.h"

#include "zarmo/shipped.h"

namespace boot {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 32) : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether c is one of the characters that end a word here.
bool IsStop(char c, const char *stops) {
  for (; *stops; ++stops)
    if (c == *stops)
      return true;
  return false;
}

// Fills line from its start: the characters up to LF, a CR before it left
// out, or up to a Ctrl-Z or the end of the text. Lines start before the
// first Ctrl-Z, so the first one met is the end of the lines.
bool MeasureLine(const TText &text, TLine *line) {
  uint16_t i = line->Start;
  while (i < text.Length && text.Bytes[i] != '\n' &&
         text.Bytes[i] != kEndOfFile)
    ++i;
  if (i == line->Start && (i == text.Length || text.Bytes[i] == kEndOfFile))
    return false;
  bool lineEnd = i < text.Length && text.Bytes[i] == '\n';
  line->Next = (uint16_t)(i + lineEnd);
  if (lineEnd && i > line->Start && text.Bytes[i - 1] == '\r')
    --i;
  line->Length = (uint16_t)(i - line->Start);
  return true;
}

} // namespace

uint16_t LinesEnd(const TText &text) {
  uint16_t i = 0;
  while (i < text.Length && text.Bytes[i] != kEndOfFile)
    ++i;
  return i;
}

bool FirstLine(const TText &text, TLine *line) {
  line->Start = 0;
  line->Number = 1;
  return MeasureLine(text, line);
}

bool NextLine(const TText &text, TLine *line) {
  line->Start = line->Next;
  ++line->Number;
  return MeasureLine(text, line);
}

bool HasLineEnd(const TText &text, const TLine &line) {
  return line.Next > line.Start && text.Bytes[line.Next - 1] == '\n';
}

TSpan SpanOf(const TText &text, const TLine &line) {
  return {text.Bytes + line.Start, line.Length};
}

TSpan SkipBlanks(const TSpan &span) {
  TSpan rest = span;
  while (rest.Length && IsBlank(*rest.Text)) {
    ++rest.Text;
    --rest.Length;
  }
  return rest;
}

TSpan TakeWord(TSpan *span, const char *stops) {
  TSpan rest = SkipBlanks(*span);
  TSpan word = {rest.Text, 0};
  while (word.Length < rest.Length && !IsBlank(rest.Text[word.Length]) &&
         !IsStop(rest.Text[word.Length], stops))
    ++word.Length;
  *span = {rest.Text + word.Length, (uint16_t)(rest.Length - word.Length)};
  return word;
}

bool IsWord(const TSpan &span, const char *word) {
  uint16_t i = 0;
  for (; i < span.Length; ++i)
    if (!word[i] || Upper(span.Text[i]) != word[i])
      return false;
  return !word[i];
}

TSpan BaseName(const TSpan &path) {
  TSpan base = path;
  for (uint16_t i = 0; i < path.Length; ++i)
    if (path.Text[i] == '\\' || path.Text[i] == ':')
      base = {path.Text + i + 1, (uint16_t)(path.Length - i - 1)};
  return base;
}

bool SameText(const TSpan &a, const TSpan &b) {
  if (a.Length != b.Length)
    return false;
  for (uint16_t i = 0; i < a.Length; ++i)
    if (Upper(a.Text[i]) != Upper(b.Text[i]))
      return false;
  return true;
}

bool HasStem(const TSpan &path, const char *file) {
  TSpan base = BaseName(path);
  uint16_t i = 0;
  while (i < base.Length && base.Text[i] != '.' && file[i] != '.' &&
         Upper(base.Text[i]) == Upper(file[i]))
    ++i;
  return (i == base.Length || base.Text[i] == '.') && file[i] == '.';
}

// The shipped list names every program once, beside the manual; a line
// runs one of them whatever extension it gives, or none, as COMMAND.COM
// finds it either way.
bool IsSuiteProgram(const TSpan &path) {
  static const char *const kShipped[] = {ZARMO_SHIPPED_FILES};
  for (const char *file : kShipped)
    if (HasStem(path, file) && !HasStem(path, "README."))
      return true;
  return false;
}

} // namespace boot
