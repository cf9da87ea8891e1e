// The user manual as manual_test reads it: its sections, its paragraphs,
// and the blocks that manual.map links to golden outputs and programs.
#pragma once

#include <string>
#include <vector>

namespace golden_manual {

// One paragraph: lines between blank lines, under the heading Section (an
// index into TManual::Headings; -1 before the first heading).
struct TParagraph {
  int Number; // of its first line in the file, from 1
  std::vector<std::string> Lines;
  int Section;
};

// A line of manual.map: its kind, the words after the kind, the manual's
// line after the bar, and where the map says so.
struct TLink {
  std::string Kind;
  std::vector<std::string> Words;
  std::string Line;
  int Number;
};

// A block: indented paragraphs one after the other, or a sample's
// paragraph; First and Count index TManual::Paragraphs.
struct TBlock {
  size_t First, Count;
  const TLink *Link = nullptr;
};

struct TManual {
  std::vector<std::string> Headings;
  std::vector<TParagraph> Paragraphs;
  std::vector<TBlock> Blocks;
  std::vector<std::string> Problems; // what the pairing found wrong
};

// The text's lines, ended by LF or CR LF.
std::vector<std::string> SplitLines(const std::string &text);

// The blanks a line begins with; all of them for a line of blanks.
size_t Indent(const std::string &line);
// The text without the blanks and tabs around it.
std::string Trim(const std::string &text);

// The links of manual.map; a line it cannot read goes to `problems`.
std::vector<TLink> ReadLinks(const std::string &text,
                             std::vector<std::string> *problems);

// Reads the manual and pairs its blocks with the links of the same first
// line, in order; a block without a link and a link without a block are
// its problems.
TManual ReadManual(const std::string &text, const std::vector<TLink> &links);

// The texts in double quotes, blanks inside run together.
std::vector<std::string> Quoted(const std::string &text);

} // namespace golden_manual
