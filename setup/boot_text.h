// A boot file's bytes as DOS reads them: lines up to the first Ctrl-Z,
// each ended by LF (or CR LF), the last one perhaps by nothing at all; and
// the words of a line, compared without case. Portable: no platform.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace boot {

// DOS reads a Ctrl-Z as the end of a text file; the bytes from it on are
// kept but never read as lines.
constexpr char kEndOfFile = 0x1A;
// A command line holds at most this many characters; DOS cuts the rest.
constexpr uint16_t kLongestLine = 127;

struct TText {
  const char *Bytes;
  uint16_t Length;
};

// One line: its characters at Start (Length of them, the line end left
// out), Next the offset of the line after it, Number counted from 1.
struct TLine {
  uint16_t Start, Length, Next, Number;
};

// The letter in upper case, any other character as it is.
char Upper(char c);

// The characters of a text before its NUL.
uint16_t Length(const char *text);

// The offset of the first Ctrl-Z, or the text's length.
uint16_t LinesEnd(const TText &text);

// The first line, then each following one; false past the last.
bool FirstLine(const TText &text, TLine *line);
bool NextLine(const TText &text, TLine *line);

// Whether the line has a line end of its own (the last may not).
bool HasLineEnd(const TText &text, const TLine &line);

// A piece of a line, walked word by word.
struct TSpan {
  const char *Text;
  uint16_t Length;
};

TSpan SpanOf(const TText &text, const TLine &line);
// Drops the first count characters.
void Drop(TSpan *span, uint16_t count);
// Whether the span starts with c, which is then dropped.
bool TakeChar(TSpan *span, char c);
// Drops blanks and tabs at the front.
void SkipBlanks(TSpan *span);
// The first word, up to a blank, a tab or any of the stops, into word;
// span then holds the rest. The word is written in place, as a span
// returned by value costs 16-bit code a copy at every call.
void TakeWord(TSpan *span, TSpan *word, const char *stops = "");
// Whether the span is the word, ignoring case; the word is upper case.
bool IsWord(const TSpan &span, const char *word);
// The file name after the last \ or : of a path, into base.
void BaseName(const TSpan &path, TSpan *base);

// Whether two spans hold the same text, ignoring case.
bool SameText(const TSpan &a, const TSpan &b);
// Whether a path names the program of a file name: the same base name up
// to its extension, ignoring case.
bool HasStem(const TSpan &path, const char *file);
// Whether the program a path names is one of the suite's.
bool IsSuiteProgram(const TSpan &path);

} // namespace boot
