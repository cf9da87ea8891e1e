// The user manual against the golden outputs of the shipped programs: each
// sample is the output of its scenario, and each message the manual lists
// or quotes is a line some golden output of that program holds, at the
// error level the manual gives.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/golden/manual.h"
#include "tests/support/golden.h"

namespace golden_manual {
namespace {

namespace fs = std::filesystem;
using zarmo_test::ReadFile;

const fs::path kFolder = ZARMO_GOLDEN_DIR;

// The widest line the manual may hold, as the distribution's test of its
// form allows.
constexpr size_t kManualWidth = 78;

// One scenario's golden output, by lines, and the program it is of: the
// scenario's name up to its first '-'.
struct TScenario {
  std::string Name, Program;
  zarmo_test::TGolden Golden;
  std::vector<std::string> Lines;
};

// A text the manual says a program prints: an item of a list (with the
// error level it states, or -1) or a text quoted in prose.
struct TClaim {
  std::string Text;
  int Number; // the manual's line
  bool Quote;
  std::vector<std::string> Programs;
  int Level = -1;
};

// Everything compared: the manual with its links, the golden outputs, and
// the texts no golden output reaches, with their reasons.
struct TWorld {
  std::vector<std::string> Problems;
  std::vector<TLink> Links;
  TManual Manual;
  std::vector<TScenario> Scenarios;
  std::map<std::string, std::string> Unreached;
};

// Reads the map, the manual, every golden output and the unreached texts;
// what cannot be read goes to the world's problems.
TWorld Load() {
  TWorld w;
  w.Links = ReadLinks(ReadFile(kFolder / "manual.map"), &w.Problems);
  w.Manual = ReadManual(ReadFile(ZARMO_MANUAL), w.Links);
  for (const auto &entry : fs::directory_iterator(kFolder)) {
    if (entry.path().extension() != ".out")
      continue;
    TScenario s;
    s.Name = entry.path().stem().string();
    s.Program = s.Name.substr(0, s.Name.find('-'));
    s.Golden = zarmo_test::ReadGolden(kFolder, s.Name);
    s.Lines = SplitLines(s.Golden.Output);
    w.Scenarios.push_back(s);
  }
  for (const std::string &line :
       SplitLines(ReadFile(kFolder / "unreached.txt"))) {
    size_t close = line.find('"', 1);
    if (line.empty() || line[0] == '#')
      continue;
    if (line[0] != '"' || close == std::string::npos ||
        Trim(line.substr(close + 1)).empty())
      w.Problems.push_back("unreached.txt: no \"TEXT\" and reason: " + line);
    else
      w.Unreached[line.substr(1, close - 1)] = Trim(line.substr(close + 1));
  }
  return w;
}

// The scenarios of these programs.
std::vector<const TScenario *> Of(const TWorld &w,
                                  const std::vector<std::string> &programs) {
  std::vector<const TScenario *> found;
  for (const TScenario &s : w.Scenarios)
    for (const std::string &program : programs)
      if (s.Program == program)
        found.push_back(&s);
  return found;
}

// A printed line ends with the message, which stands after a blank or
// alone: "zarmoini: VCPI: too little memory" ends with a message.
bool Ends(const std::string &line, const std::string &message) {
  size_t n = message.size();
  return line.size() >= n && line.compare(line.size() - n, n, message) == 0 &&
         (line.size() == n || line[line.size() - n - 1] == ' ');
}

// Some printed line of the scenarios holds the text anywhere.
bool InALine(const std::vector<const TScenario *> &scenarios,
             const std::string &text) {
  for (const TScenario *s : scenarios)
    for (const std::string &line : s->Lines)
      if (line.find(text) != std::string::npos)
        return true;
  return false;
}

// An item line that is only the start of a printed line is a message the
// manual wraps: it takes the item lines right below it while that stays
// so. Returns the message; *i moves to its last line.
std::string Unwrapped(const std::vector<const TScenario *> &scenarios,
                      const std::vector<TClaim> &items, size_t *i) {
  std::string text = items[*i].Text;
  auto ended = [&] {
    for (const TScenario *s : scenarios)
      for (const std::string &line : s->Lines)
        if (Ends(line, text))
          return true;
    return false;
  };
  while (!ended() && *i + 1 < items.size() &&
         items[*i + 1].Number == items[*i].Number + 1 &&
         InALine(scenarios, text))
    text += " " + items[++*i].Text;
  return text;
}

// The programs a section's link names; none before the first heading.
std::vector<std::string> SectionPrograms(const TWorld &w, int section) {
  for (const TLink &link : w.Links)
    if (section >= 0 && link.Kind == "section" &&
        link.Line == w.Manual.Headings[section])
      return link.Words.size() == 1 && link.Words[0] == "-"
                 ? std::vector<std::string>()
                 : link.Words;
  return {};
}

// The number of "Error level N" in an explanation, or -1.
int StatedLevel(const std::string &text) {
  const std::string said = "Error level ";
  size_t at = text.find(said);
  return at == std::string::npos ? -1 : atoi(text.c_str() + at + said.size());
}

// The part of an item line after the first run of two blanks, or "".
std::string AfterGap(const std::string &text) {
  size_t gap = text.find("  ");
  return gap == std::string::npos ? "" : Trim(text.substr(gap));
}

// The claims of one list block: its item lines at the block's indentation
// and, for levels, at the column of the message; the deeper lines are
// prose, whose quoted texts speak of the section's programs.
void ListClaims(const TWorld &w, const TBlock &block,
                std::vector<TClaim> *claims, std::string *prose) {
  const TLink &link = *block.Link;
  const std::vector<TParagraph> &paragraphs = w.Manual.Paragraphs;
  size_t base = Indent(paragraphs[block.First].Lines[0]), column = base;
  std::vector<TClaim> items;
  int level = -1;
  for (size_t p = block.First; p < block.First + block.Count; ++p)
    for (size_t l = 0; l < paragraphs[p].Lines.size(); ++l) {
      const std::string &line = paragraphs[p].Lines[l];
      std::string text = Trim(line);
      if (link.Kind == "levels" && Indent(line) == base) {
        // "N  message": the level, then the column further lines of it
        // stand at.
        level = atoi(text.c_str());
        text = AfterGap(text);
        column = line.size() - text.size();
      } else if (Indent(line) != base && Indent(line) != column) {
        *prose += " " + text;
        if (link.Kind == "messages" && StatedLevel(text) >= 0)
          items.back().Level = StatedLevel(text);
        continue;
      }
      if (link.Kind == "labels") {
        *prose += " " + AfterGap(text);
        text = text.substr(0, text.find("  ")) + ":";
      } else if (text[0] == '"') {
        // A message in quotes, then words about it.
        size_t close = text.find('"', 1);
        if (close != std::string::npos)
          *prose += " " + text.substr(close + 1);
        text = text.substr(1, close - 1);
      }
      items.push_back(
          {text, paragraphs[p].Number + int(l), false, link.Words, level});
    }
  std::vector<const TScenario *> scenarios = Of(w, link.Words);
  for (size_t i = 0; i < items.size(); ++i) {
    TClaim claim = items[i];
    if (link.Kind == "messages")
      claim.Text = Unwrapped(scenarios, items, &i);
    claims->push_back(claim);
  }
}

// Every text the manual says a program prints, outside its samples.
std::vector<TClaim> Claims(const TWorld &w) {
  std::vector<TClaim> claims;
  const std::vector<TParagraph> &paragraphs = w.Manual.Paragraphs;
  std::vector<const TBlock *> blockOf(paragraphs.size(), nullptr);
  for (const TBlock &block : w.Manual.Blocks)
    for (size_t p = block.First; p < block.First + block.Count; ++p)
      blockOf[p] = &block;
  for (size_t p = 0; p < paragraphs.size(); ++p) {
    const TBlock *block = blockOf[p];
    const std::string kind = block && block->Link ? block->Link->Kind : "";
    if (kind == "sample")
      continue;
    std::string prose;
    if (kind == "messages" || kind == "levels" || kind == "labels") {
      if (block->First == p)
        ListClaims(w, *block, &claims, &prose);
    } else {
      for (const std::string &line : paragraphs[p].Lines)
        prose += " " + line;
    }
    for (const std::string &text : Quoted(prose))
      claims.push_back({text, paragraphs[p].Number, true,
                        SectionPrograms(w, paragraphs[p].Section)});
  }
  return claims;
}

// The quoted text names a heading of the manual or the start of one of its
// prose paragraphs, as in: see "With EMM386 or QEMM".
bool NamesAPart(const TWorld &w, const std::string &text) {
  auto starts = [&](const std::string &line) {
    return line.size() >= text.size() &&
           strncasecmp(line.c_str(), text.c_str(), text.size()) == 0;
  };
  for (const std::string &heading : w.Manual.Headings)
    if (starts(heading))
      return true;
  for (const TParagraph &paragraph : w.Manual.Paragraphs)
    if (Indent(paragraph.Lines[0]) == 0 && starts(paragraph.Lines[0]))
      return true;
  return false;
}

// Why the claim fails, or "" when a golden output of its programs holds it.
std::string Unmet(const TWorld &w, const TClaim &claim) {
  std::vector<const TScenario *> scenarios = Of(w, claim.Programs);
  if (claim.Quote)
    return InALine(scenarios, claim.Text) || NamesAPart(w, claim.Text)
               ? ""
               : "no golden output holds it";
  bool label = claim.Text.back() == ':';
  bool anyLevel = false;
  for (const TScenario *s : scenarios)
    for (const std::string &line : s->Lines)
      if (label ? line.rfind(claim.Text, 0) == 0 : Ends(line, claim.Text)) {
        if (claim.Level < 0 || s->Golden.ErrorLevel == claim.Level)
          return "";
        anyLevel = true;
      }
  if (anyLevel)
    return "printed, but not with error level " + std::to_string(claim.Level);
  return label ? "no golden output begins a line with it"
               : "no golden output ends a line with it";
}

// The claim's programs as a failure message names them.
std::string Programs(const TClaim &claim) {
  std::string all;
  for (const std::string &program : claim.Programs)
    all += " " + program;
  return all.empty() ? " (none: the section names no program)" : all;
}

// A scenario without its golden file, or a golden file left behind by a
// scenario that is gone, would check nothing or the wrong thing.
TEST(Golden, EachScenarioHasItsOutput) {
  std::set<std::string> scenarios, outputs;
  for (const auto &entry : fs::directory_iterator(kFolder)) {
    std::string stem = entry.path().stem().string();
    if (entry.path().extension() == ".cmd")
      scenarios.insert(stem);
    if (entry.path().extension() == ".out")
      outputs.insert(stem);
  }
  EXPECT_EQ(outputs, scenarios);
  for (const TScenario &s : Load().Scenarios)
    EXPECT_TRUE(s.Golden.Found) << s.Name << ".out has no errorlevel line";
}

// A section or block the map does not name would go unchecked.
TEST(ManualContent, EverySectionAndBlockIsLinked) {
  TWorld w = Load();
  for (const std::string &problem : w.Problems)
    ADD_FAILURE() << problem;
  for (const std::string &problem : w.Manual.Problems)
    ADD_FAILURE() << problem;
  std::set<std::string> headings(w.Manual.Headings.begin(),
                                 w.Manual.Headings.end()),
      linked;
  for (const TLink &link : w.Links)
    if (link.Kind == "section")
      linked.insert(link.Line);
  EXPECT_EQ(linked, headings) << "sections in manual.map and README.TXT";
}

// A sample shows, line for line, what its scenario printed.
TEST(ManualContent, EachSampleIsItsScenariosOutput) {
  TWorld w = Load();
  for (const TBlock &block : w.Manual.Blocks) {
    if (!block.Link || block.Link->Kind != "sample")
      continue;
    const TParagraph &sample = w.Manual.Paragraphs[block.First];
    SCOPED_TRACE("README.TXT line " + std::to_string(sample.Number) +
                 ", the output of " + block.Link->Words.at(0));
    zarmo_test::TGolden golden =
        zarmo_test::ReadGolden(kFolder, block.Link->Words.at(0));
    ASSERT_TRUE(golden.Found) << "no such scenario";
    std::vector<std::string> printed = SplitLines(golden.Output);
    size_t indent = Indent(sample.Lines[0]);
    for (const std::string &line : sample.Lines)
      indent = std::min(indent, Indent(line));
    ASSERT_EQ(sample.Lines.size(), printed.size());
    for (size_t i = 0; i < printed.size(); ++i) {
      std::string shown = sample.Lines[i].substr(indent);
      // A line too wide for the manual may end in "..." after its start.
      size_t kept = shown.size() - 3;
      bool cut = shown.size() >= 3 && shown.compare(kept, 3, "...") == 0 &&
                 indent + printed[i].size() > kManualWidth &&
                 printed[i].compare(0, kept, shown, 0, kept) == 0;
      if (!cut) {
        EXPECT_EQ(shown, printed[i]) << "line " << i + 1 << " of the sample";
      }
    }
  }
}

// Every message the manual lists or quotes is printed, or listed as
// unreached with the reason.
TEST(ManualContent, EveryMessageItShowsIsPrinted) {
  TWorld w = Load();
  for (const TClaim &claim : Claims(w)) {
    if (w.Unreached.count(claim.Text))
      continue;
    std::string why = Unmet(w, claim);
    EXPECT_EQ(why, "") << "README.TXT line " << claim.Number << ": \""
                       << claim.Text << "\" of" << Programs(claim)
                       << "; add a scenario that prints it";
  }
}

// The list of unreached texts stays short and true: each is in the manual
// and none is printed in a golden output.
TEST(ManualContent, EveryUnreachedTextIsShownAndUnprinted) {
  TWorld w = Load();
  std::set<std::string> claimed;
  for (const TClaim &claim : Claims(w))
    claimed.insert(claim.Text);
  std::vector<const TScenario *> all;
  for (const TScenario &s : w.Scenarios)
    all.push_back(&s);
  for (const auto &[text, reason] : w.Unreached) {
    EXPECT_TRUE(claimed.count(text)) << "the manual does not show " << text;
    EXPECT_FALSE(InALine(all, text))
        << "a golden output prints " << text << ": strike it off";
  }
}

} // namespace
} // namespace golden_manual
