// These tests check the Windows tool's argument handling: the words of its
// command line, the number read from each, the application title and the
// error box texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "wintool/command_line.h"
#include "wintool/errors.h"
#include "wintool/number_argument.h"

namespace {

// Equal to itself under EXPECT_EQ, so the rows that expect an infinity need no comparison of their
// own.
const float kInfinity = INFINITY;

struct TNumberCase {
  const char *Text;
  TNumberStatus Status;
  // Compared only where Status is kRead; the 0 in the other rows is a filler and says nothing
  // about what the function leaves in its result.
  float Value;
};

// Also the status of a number too small for a float: "1e-50" reads as 0 and is no error.
const TNumberStatus kRead = TNumberStatus::Read;
const TNumberStatus kUnreadable = TNumberStatus::Unreadable;
// Covers values beyond a float only up to an exponent of 5119: "1e5119" overflows, while "1e5120"
// is read as infinity, and so is "0e5120" in spite of its zero digits.
const TNumberStatus kOverflow = TNumberStatus::Overflow;

// clang-format off
const TNumberCase kNumberCases[] = {
  {"4",                      kRead, 4.0f},
  {"   4",                   kRead, 4.0f},
  {"+4",                     kRead, 4.0f},
  {"-1",                     kRead, -1.0f},
  {"5.46",                   kRead, 5.46f},
  {"3.45",                   kRead, 3.45f},
  {".5",                     kRead, 0.5f},
  {"5.e1",                   kRead, 50.0f},
  {"1E2",                    kRead, 100.0f},
  {"1e+2",                   kRead, 100.0f},
  {"25e-1",                  kRead, 2.5f},
  {"0001e000000000000001",   kRead, 10.0f},
  {"e5",                     kRead, 0.0f},
  {".e5",                    kRead, 0.0f},
  {"-e5",                    kRead, 0.0f},
  {"3.4e38",                 kRead, 3.4e38f},
  {"1e-50",                  kRead, 0.0f},
  {"1e5120",                 kRead, kInfinity},
  {"-1e5120",                kRead, -kInfinity},
  {"0e5120",                 kRead, kInfinity},
  {"1e-5120",                kRead, 0.0f},
  {"1e99999999999999",       kRead, kInfinity},
  // Only the first 20 characters are read.
  {"4.000000000000000000x",  kRead, 4.0f},
  {"12345678901234567890123", kRead, 12345678901234567890.0f},
  {"123456789012345678e1x",  kRead, 1234567890123456780.0f},
  {"",                       kUnreadable, 0},
  {"   ",                    kUnreadable, 0},
  {"+",                      kUnreadable, 0},
  {"-",                      kUnreadable, 0},
  {".",                      kUnreadable, 0},
  {"4.",                     kUnreadable, 0},
  {"-.",                     kUnreadable, 0},
  {"4 ",                     kUnreadable, 0},
  {"4,5",                    kUnreadable, 0},
  {"\t4",                    kUnreadable, 0},
  {"abc",                    kUnreadable, 0},
  {"4x",                     kUnreadable, 0},
  {"1.2.3",                  kUnreadable, 0},
  {"1e",                     kUnreadable, 0},
  {"1e+",                    kUnreadable, 0},
  {"e",                      kUnreadable, 0},
  {"+-4",                    kUnreadable, 0},
  {"1e39",                   kOverflow, 0},
  {"-1e39",                  kOverflow, 0},
  {"3.5e38",                 kOverflow, 0},
  {"1e4000",                 kOverflow, 0},
  {"1e5119",                 kOverflow, 0},
};
// clang-format on

TEST(NumberArgument, ReadsAsTheWindowToolDoes) {
  for (const TNumberCase &c : kNumberCases) {
    // The quotes make blank texts and trailing spaces, as in "4 ", visible in a failure message.
    SCOPED_TRACE(std::string("\"") + c.Text + "\"");
    // The whole length is passed even for long texts, so the cut is the function's own work: in
    // "123456789012345678e1x" the x is character 21, and the exponent before it still counts.
    TNumber number = ReadNumberArgument(c.Text, std::string(c.Text).size());
    EXPECT_EQ(number.Status, c.Status);
    // The comparison is exact, so the function must round to the same float as the compiler does
    // for the literal. It does not tell -0 from 0, which leaves the sign of the "-e5" result
    // unchecked.
    if (c.Status == kRead) {
      EXPECT_EQ(number.Value, c.Value);
    }
  }
}

struct TCommandLineCase {
  const char *CommandLine;
  // The words after the program's name, so element 0 is what ParamStr(1) must return.
  std::vector<std::string> Arguments;
};

// Control characters separate words as blanks do, but the byte E9 belongs to its word. Quotes are
// dropped and may open inside a word: a"b c"d gives "ab cd". Some literals are split because a hex
// escape would otherwise take in the digit that follows it.
const TCommandLineCase kCommandLineCases[] = {
    {"zarmowin.exe", {}},
    {"zarmowin.exe   ", {}},
    {"zarmowin.exe 4 5.5", {"4", "5.5"}},
    {"\"C:\\Program Files\\zarmowin.exe\" 4", {"4"}},
    {"zarmowin \"4 \" x", {"4 ", "x"}},
    {"zarmowin a\"b c\"d", {"ab cd"}},
    {"zarmowin \"\" 5", {"", "5"}},
    {"zarmowin\t4\x01"
     "5\r\n6",
     {"4", "5", "6"}},
    {"zarmowin \xe9"
     "4",
     {"\xe9"
      "4"}},
    {"zarmowin 123456789012345678901234", {"12345678901234567890"}},
};

TEST(CommandLine, SplitsIntoWordsWithQuotedStretches) {
  for (const TCommandLineCase &c : kCommandLineCases) {
    SCOPED_TRACE(c.CommandLine);
    // ParamCount and ParamStr take no command line as a parameter, so each case must set this
    // global before calling them.
    CmdLine = c.CommandLine;
    // A wrong count ends the whole test here, and the later cases do not run.
    ASSERT_EQ(ParamCount(), c.Arguments.size());
    for (unsigned n = 1; n <= c.Arguments.size(); ++n) {
      TArgument argument = ParamStr(n);
      // The word is taken by its Length, so the test does not rely on a zero after it.
      EXPECT_EQ(std::string(argument.Text, argument.Length),
                c.Arguments[n - 1]);
    }
    // A word past the end has length 0, just like the empty word of "", so only ParamCount tells
    // the two apart.
    EXPECT_EQ(ParamStr(c.Arguments.size() + 1).Length, 0);
  }
}

TEST(CommandLine, ApplicationTitleIsTheFileNameWithLowerCaseAfterTheFirst) {
  // The name starts after the last backslash, slash or colon, and only its last extension goes:
  // "D:ZARMO.OLD.EXE" gives "Zarmo.old". The dot in "Old.Tools" belongs to a folder and cuts
  // nothing. The first letter keeps its case.
  const char *const cases[][2] = {
      {"C:\\WINDOWS\\ZARMOWIN.EXE", "Zarmowin"},
      {"c:\\tools\\zarmowin.exe", "zarmowin"},
      {"D:\\Old.Tools\\ZarmoWin", "Zarmowin"},
      {"D:ZARMO.OLD.EXE", "Zarmo.old"},
      {"c:/k6/ZW.exe", "Zw"},
      {"zarmowin", "zarmowin"},
  };
  for (const auto &c : cases) {
    char title[64];
    ApplicationTitleOf(c[0], title);
    EXPECT_STREQ(title, c[1]) << c[0];
  }
}

// InOut codes 2 to 5 have their own words, and the other codes tested appear in decimal. LowBase
// shows its code as four hex digits with leading zeros, so 0x0020 becomes "0020".
TEST(ErrorText, IsTheMessageWithItsPeriod) {
  const struct {
    TError Error;
    const char *Text;
  } cases[] = {
      {{TErrorKind::FloatOverflow, 0}, "Floating point overflow."},
      {{TErrorKind::InvalidFloatOperation, 0},
       "Invalid floating point operation."},
      {{TErrorKind::PrivilegedInstruction, 0}, "Privileged instruction."},
      {{TErrorKind::InOut, 2}, "File not found."},
      {{TErrorKind::InOut, 3}, "Invalid filename."},
      {{TErrorKind::InOut, 4}, "Too many open files."},
      {{TErrorKind::InOut, 5}, "File access denied."},
      {{TErrorKind::InOut, 0}, "I/O error 0."},
      {{TErrorKind::InOut, 32}, "I/O error 32."},
      {{TErrorKind::InOut, 65535}, "I/O error 65535."},
      {{TErrorKind::LowBase, 0x0020},
       "The I/O base 0020 is below 0100; nothing changed."},
      {{TErrorKind::LowBase, 0x00F0},
       "The I/O base 00F0 is below 0100; nothing changed."},
  };
  for (const auto &c : cases) {
    // The longest text here is the LowBase one, 49 characters and the closing zero, so a longer
    // message needs a look at this size.
    char text[kErrorTextSize];
    ErrorText(c.Error, text);
    EXPECT_STREQ(text, c.Text);
  }
}

} // namespace
