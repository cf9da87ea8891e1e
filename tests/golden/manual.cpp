/*
 * Cuts a plain-text manual into headings, paragraphs and blocks, and pairs each block with a line
 * of a map. The map is read first, by ReadLinks, because its links also decide which paragraphs
 * become blocks of their own in ReadManual. The blocks then point into the caller's vector of
 * links, which must outlive the manual and stay unchanged. Mismatches are collected as messages,
 * so one run reports them all.
 */
#include "tests/golden/manual.h"

#include <map>
#include <sstream>

namespace golden_manual {

std::vector<std::string> SplitLines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Takes off the carriage return that getline leaves from a CR LF ending, so that an empty line
    // tests as empty in both kinds of file.
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Counts spaces only. A line of nothing but spaces gives its whole length.
size_t Indent(const std::string &line) {
  size_t indent = line.find_first_not_of(' ');
  return indent == std::string::npos ? line.size() : indent;
}

std::string Trim(const std::string &text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos)
    return "";
  return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

// Reads lines such as "sample a b | Text", which gives the kind sample, the words a and b and the
// line Text. A line with no bar, or with nothing on one side of it, goes to problems and yields no
// link.
std::vector<TLink> ReadLinks(const std::string &text,
                             std::vector<std::string> *problems) {
  std::vector<TLink> links;
  int number = 0;
  for (const std::string &line : SplitLines(text)) {
    // Counted before the skip, so that messages give the line's true place in the map.
    ++number;
    // The test for a blank line comes first, which keeps line[0] from being read as a comment mark
    // in an empty line. The # counts only in the first column.
    if (Trim(line).empty() || line[0] == '#')
      continue;
    size_t bar = line.find('|');
    TLink link{"",
               {},
               bar == std::string::npos ? "" : Trim(line.substr(bar + 1)),
               number};
    std::istringstream words(line.substr(0, bar));
    words >> link.Kind;
    for (std::string word; words >> word;)
      link.Words.push_back(word);
    if (link.Line.empty() || link.Kind.empty())
      problems->push_back("manual.map line " + std::to_string(number) +
                          " is no KIND ... | LINE");
    else
      links.push_back(link);
  }
  return links;
}

namespace {

// A heading stands alone at the left margin in capitals.
bool IsHeading(const std::vector<std::string> &lines, size_t i) {
  const std::string &line = lines[i];
  bool letter = false;
  for (char c : line) {
    // The cast is needed because islower is undefined for a negative char, which a byte above 7Fh
    // can be.
    if (islower((unsigned char)c))
      return false;
    letter |= isupper((unsigned char)c) != 0;
  }
  // Digits and punctuation may stand in a heading, but at least one capital must, and both
  // neighbors must be empty lines or the ends of the text.
  return letter && Indent(line) == 0 && (i == 0 || lines[i - 1].empty()) &&
         (i + 1 == lines.size() || lines[i + 1].empty());
}

// Finds the blocks: runs of indented paragraphs, and the paragraphs that
// a sample link names wherever they stand.
std::vector<TBlock> FindBlocks(const std::vector<TParagraph> &paragraphs,
                               const std::vector<TLink> &links) {
  std::vector<TBlock> blocks;
  bool open = false; // the last block takes this paragraph if indented
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    const std::vector<std::string> &lines = paragraphs[i].Lines;
    bool sample = false;
    for (const TLink &link : links)
      sample |= link.Kind == "sample" && link.Line == Trim(lines[0]);
    if (sample) {
      blocks.push_back({i, 1});
      // A sample is a block of one paragraph, so an indented paragraph after it starts a new
      // block.
      open = false;
    } else if (Indent(lines[0]) > 0) {
      // Index i - 1 is valid here, since open is true only after an earlier paragraph. A new
      // section ends the run even with no unindented paragraph between.
      if (!open || paragraphs[i].Section != paragraphs[i - 1].Section)
        blocks.push_back({i, 0});
      ++blocks.back().Count;
      open = true;
    } else {
      open = false;
    }
  }
  return blocks;
}

} // namespace

TManual ReadManual(const std::string &text, const std::vector<TLink> &links) {
  TManual manual;
  std::vector<std::string> lines = SplitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty())
      continue;
    if (IsHeading(lines, i)) {
      manual.Headings.push_back(lines[i]);
      continue;
    }
    // The section is the index of the latest heading, or -1 for text before the first one.
    if (i == 0 || lines[i - 1].empty() || IsHeading(lines, i - 1))
      manual.Paragraphs.push_back(
          {int(i + 1), {}, int(manual.Headings.size()) - 1});
    manual.Paragraphs.back().Lines.push_back(lines[i]);
  }
  manual.Blocks = FindBlocks(manual.Paragraphs, links);

  // The links of each first line, in the map's order, go to the blocks of
  // that first line in the manual's order.
  std::map<std::string, std::vector<const TLink *>> byLine;
  // Section links name no block, so they are left out here and cannot show up as unused below.
  for (const TLink &link : links)
    if (link.Kind != "section")
      byLine[link.Line].push_back(&link);
  std::map<std::string, size_t> used;
  for (TBlock &block : manual.Blocks) {
    const TParagraph &first = manual.Paragraphs[block.First];
    std::string line = Trim(first.Lines[0]);
    std::vector<const TLink *> &candidates = byLine[line];
    // Blocks with the same first line take the links in turn: the second block gets the second
    // link, and a third with only two links is a problem.
    if (used[line] < candidates.size())
      block.Link = candidates[used[line]++];
    else
      manual.Problems.push_back(
          "README.TXT line " + std::to_string(first.Number) + ": the block \"" +
          line + "\" has no line in manual.map");
  }
  // Whatever is left beyond the used count found no block. A line that no block has counts as 0
  // used, so all its links are reported.
  for (const auto &[line, candidates] : byLine)
    for (size_t i = used[line]; i < candidates.size(); ++i)
      manual.Problems.push_back("manual.map line " +
                                std::to_string(candidates[i]->Number) +
                                " names no block of README.TXT: " + line);
  return manual;
}

// Returns the texts between pairs of double quotes, with each run of spaces made one, so a phrase
// compares equal however it is spaced. A last quote without a partner is ignored.
std::vector<std::string> Quoted(const std::string &text) {
  std::vector<std::string> quoted;
  for (size_t open = text.find('"'); open != std::string::npos;) {
    size_t close = text.find('"', open + 1);
    if (close == std::string::npos)
      break;
    std::string inside;
    for (char c : text.substr(open + 1, close - open - 1))
      if (c != ' ' || inside.empty() || inside.back() != ' ')
        inside += c;
    quoted.push_back(inside);
    open = text.find('"', close + 1);
  }
  return quoted;
}

} // namespace golden_manual
