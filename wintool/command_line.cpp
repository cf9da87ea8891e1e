#include "wintool/command_line.h"

const char *CmdLine = "";

// Blanks and control characters separate arguments.
static bool IsSeparator(char c) { return (unsigned char)c <= ' ' && c != '\0'; }

// Steps over argument number index (0 is the program's name) and keeps its
// first characters. A stretch in double quotes may hold separators; the
// quotes themselves are not part of the argument. False when there are not
// that many arguments.
static bool SplitArgument(unsigned index, TArgument *argument) {
  const char *p = CmdLine;
  for (unsigned n = 0;; ++n) {
    while (IsSeparator(*p))
      ++p;
    if (*p == '\0')
      return false;
    argument->Length = 0;
    bool quoted = false;
    for (; *p != '\0' && (quoted || !IsSeparator(*p)); ++p) {
      if (*p == '"')
        quoted = !quoted;
      else if (argument->Length < kNumberTextLength)
        argument->Text[argument->Length++] = *p;
    }
    if (n == index)
      return true;
  }
}

// Counts by splitting again from the start for each argument; the window
// asks only at start-up, and the command line is short.
unsigned ParamCount() {
  TArgument argument;
  unsigned count = 0;
  while (SplitArgument(count + 1, &argument))
    ++count;
  return count;
}

// A missing argument reads as empty, which the number reader refuses.
TArgument ParamStr(unsigned index) {
  TArgument argument;
  if (!SplitArgument(index, &argument))
    argument.Length = 0;
  return argument;
}

// The last folder separator or drive colon starts the name, and the last
// point after it ends it, so that a name without extension is kept whole.
void ApplicationTitleOf(const char *path, char *title) {
  const char *name = path, *end = nullptr, *p = path;
  for (; *p; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') {
      name = p + 1;
      end = nullptr;
    } else if (*p == '.') {
      end = p;
    }
  }
  if (!end)
    end = p;
  for (p = name; p != end; ++p) {
    char c = *p;
    if (p != name && c >= 'A' && c <= 'Z')
      c = (char)(c + ('a' - 'A'));
    *title++ = c;
  }
  *title = '\0';
}
