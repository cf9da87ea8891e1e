/*
 * Passes raw byte strings to SplitCommandTail and checks the number of words it returns and the
 * first word it stores.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/command_tail.h"

namespace {

struct Case {
  std::string tail;
  size_t words;
  std::string first;
};

TEST(CommandTail, WordsAreRunsOfCharactersAboveBlank) {
  const Case cases[] = {
      {"", 0, ""},
      {" ", 0, ""},
      {" 5.5", 1, "5.5"},
      {" \t=\t ", 1, "="},
      {" 5 5", 2, "5"},
      {std::string(" 6\x01x", 4), 2, "6"},
      {std::string("\x1F\x7F\x80\xFF", 4), 1, "\x7F\x80\xFF"},
      {" \"6 x\"", 2, "\"6"},
      {"\r\n6", 1, "6"},
  };
  for (const Case &c : cases) {
    TWord word;
    EXPECT_EQ(SplitCommandTail(c.tail.data(), c.tail.size(), &word), c.words)
        << c.tail;
    // Where no word is expected, Length must still come back as 0, or this comparison fails.
    EXPECT_EQ(std::string(word.Text, word.Length), c.first) << c.tail;
  }
}

} // namespace
