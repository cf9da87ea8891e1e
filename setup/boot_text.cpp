#include "setup/boot_text.h"

#include "zarmo/shipped.h"

namespace boot {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether c is one of the characters that end a word here.
bool IsStop(char c, const char *stops) {
  for (; *stops; ++stops)
    if (c == *stops)
      return true;
  return false;
}

// Whether count characters agree, ignoring case.
bool SameChars(const char *a, const char *b, uint16_t count) {
  for (; count; --count)
    if (Upper(*a++) != Upper(*b++))
      return false;
  return true;
}

// Fills line from its start: the characters up to LF, a CR before it left
// out, or up to a Ctrl-Z or the end of the text. Lines start before the
// first Ctrl-Z, so the first one met is the end of the lines.
bool MeasureLine(const TText &text, TLine *line) {
  const char *start = text.Bytes + line->Start, *end = text.Bytes + text.Length;
  const char *c = start;
  while (c < end && *c != '\n' && *c != kEndOfFile)
    ++c;
  bool lineEnd = c < end && *c == '\n';
  if (c == start && !lineEnd)
    return false;
  line->Next = (uint16_t)(c - text.Bytes + lineEnd);
  if (lineEnd && c > start && c[-1] == '\r')
    --c;
  line->Length = (uint16_t)(c - start);
  return true;
}

} // namespace

char Upper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 32) : c; }

uint16_t LinesEnd(const TText &text) {
  uint16_t i = 0;
  while (i < text.Length && text.Bytes[i] != kEndOfFile)
    ++i;
  return i;
}

bool FirstLine(const TText &text, TLine *line) {
  line->Next = 0;
  line->Number = 0;
  return NextLine(text, line);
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

void Drop(TSpan *span, uint16_t count) {
  span->Text += count;
  span->Length = (uint16_t)(span->Length - count);
}

bool TakeChar(TSpan *span, char c) {
  bool taken = span->Length && *span->Text == c;
  if (taken)
    Drop(span, 1);
  return taken;
}

void SkipBlanks(TSpan *span) {
  while (span->Length && IsBlank(*span->Text))
    Drop(span, 1);
}

void TakeWord(TSpan *span, TSpan *word, const char *stops) {
  SkipBlanks(span);
  word->Text = span->Text;
  while (span->Length && !IsBlank(*span->Text) && !IsStop(*span->Text, stops))
    Drop(span, 1);
  word->Length = (uint16_t)(span->Text - word->Text);
}

bool SameText(const TSpan &a, const TSpan &b) {
  return a.Length == b.Length && SameChars(a.Text, b.Text, a.Length);
}

uint16_t Length(const char *text) {
  uint16_t n = 0;
  while (text[n])
    ++n;
  return n;
}

bool IsWord(const TSpan &span, const char *word) {
  return SameText(span, {word, Length(word)});
}

void BaseName(const TSpan &path, TSpan *base) {
  *base = path;
  for (const char *c = path.Text; c < path.Text + path.Length; ++c)
    if (*c == '\\' || *c == ':')
      *base = {c + 1, (uint16_t)(path.Text + path.Length - c - 1)};
}

// The stem is the base name up to its extension. The comparison stops at
// the first character that differs, so it never reads past the file's
// dot, which no stem holds.
bool HasStem(const TSpan &path, const char *file) {
  TSpan base;
  BaseName(path, &base);
  uint16_t stem = 0;
  while (stem < base.Length && base.Text[stem] != '.')
    ++stem;
  return SameChars(base.Text, file, stem) && file[stem] == '.';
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
