/*
 * Turns text into values for the option parsers and the state file. Each function returns false on
 * bad input and leaves the message to its caller. ParseMultiplier narrows what ParseDecimal
 * accepts, while Unescape makes one pass over the raw bytes.
 */
#include "emu/cli/cli_text.h"

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>

#include "emu/config.h"

namespace k6emu {

bool ParseNumber(const std::string &text, uint64_t *value) {
  if (text.empty() || !isdigit((unsigned char)text[0]))
    return false; // strtoull would take a sign or leading blanks
  // strtoull reports overflow only through errno, so an old error must be cleared first. The end
  // check refuses leftovers: "08" stops after the octal 0 and fails.
  errno = 0;
  char *end = nullptr;
  *value = strtoull(text.c_str(), &end, 0);
  return !errno && end == text.c_str() + text.size();
}

bool ParseDecimal(const std::string &text, double *value) {
  size_t digits = 0, points = 0;
  for (char c : text) {
    if (isdigit((unsigned char)c))
      ++digits;
    else if (c == '.' && ++points == 1)
      continue;
    else
      return false;
  }
  // A digit must come first, so ".5" is refused while "5." passes.
  if (!digits || !isdigit((unsigned char)text[0]))
    return false;
  *value = strtod(text.c_str(), nullptr);
  return true;
}

bool ParseMultiplier(const std::string &text, double *value) {
  double number;
  if (!ParseDecimal(text, &number) || !IsMultiplier(number))
    return false;
  *value = number;
  return true;
}

// *out is cleared before text is read, so the two must be different strings.
bool Unescape(const std::string &text, std::string *out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\' || i + 1 == text.size()) {
      *out += c;
      continue;
    }
    char e = text[++i];
    switch (e) {
    case 't':
      *out += '\t';
      break;
    case 'r':
      *out += '\r';
      break;
    case 'n':
      *out += '\n';
      break;
    case '0':
      *out += '\0';
      break;
    case 'a':
      *out += '\a';
      break;
    case 'b':
      *out += '\b';
      break;
    case 'e':
      *out += '\x1B';
      break;
    case 'x': {
      int value = 0, digits = 0;
      // At most two digits are taken: \x414 gives 0x41, then a plain 4.
      while (digits < 2 && i + 1 < text.size() &&
             isxdigit((unsigned char)text[i + 1])) {
        char h = text[++i];
        value = value * 16 +
                (isdigit((unsigned char)h) ? h - '0' : (tolower(h) - 'a' + 10));
        ++digits;
      }
      if (!digits)
        return false;
      *out += char(value);
      break;
    }
    default:
      *out += e; // \\, \", \' and the like
    }
  }
  return true;
}

} // namespace k6emu
