// This holds the DOS command-tail splitter against a plain reading of the
// rule: a word is a maximal run of bytes above 0x20.
#include <string>
#include <vector>

#include "console/command_tail.h"
#include "fuzz/finding.h"

namespace {

// Returns every word of the tail, in order.
std::vector<std::string> ReferenceWords(const std::string &tail) {
  std::vector<std::string> words;
  bool inWord = false;
  for (unsigned char c : tail) {
    if (c <= 0x20) {
      inWord = false;
      continue;
    }
    if (!inWord)
      words.emplace_back();
    words.back() += (char)c;
    inWord = true;
  }
  return words;
}

} // namespace

// The whole input is the tail; the count and the first word must match the
// reference, and the word must lie inside the tail.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string tail((const char *)data, size);
  TWord first;
  const size_t count = SplitCommandTail(tail.data(), size, &first);
  const std::vector<std::string> words = ReferenceWords(tail);
  if (count != words.size())
    Fail(data, size, "%zu words, reference %zu", count, words.size());
  if (first.Text < tail.data() || first.Length > size ||
      first.Text + first.Length > tail.data() + size)
    Fail(data, size, "first word outside the tail");
  const std::string got(first.Text, first.Length);
  const std::string want = words.empty() ? std::string() : words[0];
  if (got != want)
    Fail(data, size, "first word \"%s\", reference \"%s\"", got.c_str(),
         want.c_str());
  return 0;
}
