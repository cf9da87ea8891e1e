// This holds the Windows tool's argument reader: the command line's words
// and the number read from an argument's first 20 characters, then TenthsOf
// and the look-up on it, against rules read afresh and exact big-integer
// rounding (tolerance as in exact_decimal.h). The input up to its first NUL
// is the command line; the whole input is also read as one argument.
#include <string.h>

#include <string>
#include <vector>

#include "fuzz/exact_decimal.h"
#include "fuzz/finding.h"
#include "fuzz/settings_check.h"
#include "wintool/command_line.h"
#include "wintool/number_argument.h"

namespace {

// Splits a command line into words separated by blanks and control
// characters; a stretch in double quotes may hold them, and the quotes are
// not part of the word. The first word is the program's name.
std::vector<std::string> WordsOf(const std::string &line) {
  std::vector<std::string> words;
  size_t i = 0;
  for (;;) {
    while (i < line.size() && (unsigned char)line[i] <= ' ')
      ++i;
    if (i == line.size())
      return words;
    std::string word;
    bool quoted = false;
    for (; i < line.size() && (quoted || (unsigned char)line[i] > ' '); ++i) {
      if (line[i] == '"')
        quoted = !quoted;
      else
        word += line[i];
    }
    words.push_back(word);
  }
}

// What reading a number from an argument must give.
struct TReading {
  TNumberStatus Status;
  TDecimal Value;
  float Fixed; // the infinity or zero of a power beyond +-5120
  bool IsFixed;
};

// Reads the first 20 characters: blanks, a sign, then something: digits, a
// point that a digit or the exponent letter follows and more digits, an
// exponent letter with a sign and at least one digit; nothing after.
TReading ReadWindowNumber(const std::string &argument) {
  const std::string s = argument.substr(0, 20);
  TReading r{TNumberStatus::Unreadable, {}, 0.0f, false};
  size_t i = 0;
  while (i < s.size() && s[i] == ' ')
    ++i;
  r.Value.Negative = TakeSign(s, i);
  if (i == s.size())
    return r;
  std::string whole = TakeDigits(s, i), fraction;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (i == s.size() ||
        !((s[i] >= '0' && s[i] <= '9') || s[i] == 'e' || s[i] == 'E'))
      return r;
    fraction = TakeDigits(s, i);
  }
  int64_t exponent;
  if (!TakeExponent(s, i, &exponent) || i != s.size())
    return r;
  r.Value.Digits = whole + fraction;
  r.Value.Power = exponent - (int64_t)fraction.size();
  r.Status = TNumberStatus::Read;
  if (r.Value.Power >= 5120 || r.Value.Power <= -5120) {
    r.IsFixed = true;
    r.Fixed = r.Value.Power > 0 ? __builtin_huge_valf() : 0.0f;
    if (r.Value.Negative)
      r.Fixed = -r.Fixed;
  }
  return r;
}

// One argument through the reader and, when it is read, the tenths and
// the look-up.
void CheckNumber(const uint8_t *data, size_t size, const std::string &text) {
  const TNumber got = ReadNumberArgument(text.data(), text.size());
  const TReading want = ReadWindowNumber(text);
  const std::string first = text.substr(0, 20);
  const char *argument = first.c_str();
  if (want.Status == TNumberStatus::Unreadable) {
    if (got.Status != TNumberStatus::Unreadable)
      Fail(data, size, "\"%s\" is read, outside the grammar", argument);
    return;
  }
  if (want.IsFixed) {
    if (got.Status != TNumberStatus::Read ||
        memcmp(&got.Value, &want.Fixed, sizeof got.Value) != 0)
      Fail(data, size, "\"%s\": status %d, %a; the power gives %a", argument,
           (int)got.Status, got.Value, want.Fixed);
  } else if (got.Status == TNumberStatus::Unreadable) {
    Fail(data, size, "\"%s\" is unreadable", argument);
  } else if (got.Status == TNumberStatus::Overflow) {
    if (!IsNearestFloat(__builtin_huge_valf() * (want.Value.Negative ? -1 : 1),
                        want.Value))
      Fail(data, size, "\"%s\" overflows; the nearest float is %a", argument,
           NearestFloat(want.Value, 0));
    return;
  } else if (!IsNearestFloat(got.Value, want.Value) ||
             __builtin_isinf(got.Value)) {
    Fail(data, size, "\"%s\" is read as %a; the nearest float is %a", argument,
         got.Value, NearestFloat(want.Value, 0));
  }
  const TMismatch mismatch = CheckSelection(got.Value);
  if (mismatch.What)
    Fail(data, size, "%s of %a is %lld, reference %lld", mismatch.What,
         got.Value, mismatch.Got, mismatch.Want);
}

} // namespace

// The first three arguments are compared, so that a missing third shows as
// empty; the two the window reads as numbers are then checked as numbers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string input((const char *)data, size);
  const std::string line = input.substr(0, input.find('\0'));
  CmdLine = line.c_str();
  const std::vector<std::string> words = WordsOf(line);
  const unsigned count = words.empty() ? 0 : (unsigned)words.size() - 1;
  if (ParamCount() != count)
    Fail(data, size, "%u arguments, reference %u", ParamCount(), count);
  for (unsigned k = 1; k <= 3; ++k) {
    const TArgument got = ParamStr(k);
    const std::string want = k <= count ? words[k].substr(0, 20) : "";
    if (std::string(got.Text, got.Length) != want)
      Fail(data, size, "argument %u is \"%.*s\", reference \"%s\"", k,
           got.Length, got.Text, want.c_str());
  }
  for (unsigned k = 1; k <= 2 && k <= count; ++k)
    CheckNumber(data, size, words[k]);
  CheckNumber(data, size, input);
  return 0;
}
