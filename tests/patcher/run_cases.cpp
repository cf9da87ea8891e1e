#include "tests/patcher/run_cases.h"

#include <gtest/gtest.h>

#include "tests/patcher/agreement.h"
#include "tests/support/shipped.h"
#include "tests/support/temp_dir.h"

namespace patch_cases {

namespace {

const char kCrLf[] = "\r\n";

// Makes stand-ins for the three targets, of their real sizes' order; a
// varying pattern makes a misplaced word show.
std::string Pattern(size_t length, unsigned seed) {
  // i * 13 repeats after 256 bytes; i / 256 makes byte 256 one higher than byte 0, so a misplaced
  // block shows up.
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i)
    bytes[i] = (char)(i * 13 + seed + i / 256);
  return bytes;
}

using patch_agreement::kTargets;

// The stand-ins' sizes.
const size_t kSizes[] = {256, 2000, 140200};

// A stand-in as shipped carries the shipped base at its patch points, as
// the real targets do.
std::string Patched(const std::string &bytes, int row, uint16_t base) {
  return patch_agreement::Patched(bytes, kTargets[row], base);
}

std::string Shipped(int row) {
  return Patched(Pattern(kSizes[row], 7 * row), row, zarmo_test::kIoBase);
}

TFile Target(int row) { return {kTargets[row].Input, Shipped(row)}; }
std::vector<TFile> AllTargets() { return {Target(0), Target(1), Target(2)}; }

std::string Line(const std::string &text) { return text + kCrLf; }

// These are the texts the run shows on the screen.
const std::string kBanner = "Patch utility by Vesk\r\n\r\n";
const std::string kAllFound = "All target files found\r\n";
const std::string kNoneFound = "Error, no target files found.\r\n";
const std::string kQuestion =
    "\r\nWarning : Not all target files where found.\r\n"
    "Details : You should preferably patch the following three files all "
    "at the\r\n"
    "          same time: zarmoini.com, zarmow.exe and zarmowin.exe. At "
    "least one\r\n"
    "          of these was not found, do you want to continue (y/n) ? > ";
const std::string kPrompt =
    "Enter Base I/O address to use (Hexadecimal format, 4 digit max) > ";
const std::string kTooLarge = "Address to large\r\n";
const std::string kBoundary =
    "Base address must be on 16 byte boudnary (make last digit zero)\r\n";
const std::string kInvalid =
    "Invalid hex address, Re-do (or ctrl-break to abort)\r\n\r\n";

// These build the screen lines that name one target.
std::string NotFound(int row) {
  return Line(std::string("Not found  : ") + kTargets[row].Input);
}
std::string Checking(int row) {
  return std::string("Checking ") + kTargets[row].Input + " ...";
}
std::string Done(int row) {
  return Line(std::string("Done (output file is ") + kTargets[row].Output +
              ")");
}

// These are the texts the run writes to its log.
const std::string kLogHead = "Checking for Target Files :\r\n";
const std::string kLogAllFound = "All target files found.\r\n";
const std::string kLogNotAll =
    "\r\nWarning, not all target files where found ...\r\n";
const std::string kLogContinue = "Continuing anyway\r\n";
const std::string kLogAborted = "Aborted by user request.\r\n";

// These build the log lines that name a target or the entry.
std::string Probe(int row, bool found) {
  return Line(std::string("     ") + kTargets[row].Input + " ... " +
              (found ? "Found" : "fl, Not Found"));
}
// The token is logged as typed, not as a number: $fff0 gives Hex=$fff0.
std::string Valid(const std::string &token) {
  return "\r\n" + Line("Valid Hex base address supplied.   Hex=" + token);
}
std::string PatchedLog(int row, const std::string &token) {
  return "\r\n" +
         Line(kTargets[row].Input +
              std::string(" was patched with new Hex IO base addr =") + token) +
         Line(std::string("Original file unchanged, Patched file written to ") +
              kTargets[row].Output);
}
std::string AllProbes() {
  return kLogHead + Probe(0, true) + Probe(1, true) + Probe(2, true);
}

// A run with all three targets and one accepted entry.
TCase AllFound(const std::string &name, const std::string &typed,
               const std::string &token, uint16_t base) {
  TCase c;
  c.Name = name;
  c.Files = AllTargets();
  c.Lines = {typed};
  c.Screen = kBanner + kAllFound + kPrompt + Line(typed);
  // Must be set before the loop, which appends through the optional.
  c.Log = AllProbes() + kLogAllFound + Valid(token);
  for (int row = 0; row < 3; ++row) {
    c.Screen += Checking(row) + Done(row);
    *c.Log += PatchedLog(row, token);
    c.Outputs.push_back(
        {kTargets[row].Output, Patched(Shipped(row), row, base)});
  }
  return c;
}

// Only zarmow.exe is there; the answers go to the continue question.
TCase OnlyConsoleTool(const std::string &name,
                      const std::vector<std::string> &answers, bool yes) {
  // Files and Outputs hold one entry here, so index 0 means zarmow.exe, not zarmoini.com as in
  // AllFound.
  TCase c;
  c.Name = name;
  c.Files = {Target(1)};
  c.Lines = answers;
  c.Screen = kBanner + NotFound(0) + NotFound(2) + kQuestion;
  // The question is printed once. A wrong answer is echoed and the next one read without new text,
  // so the answers simply follow one another.
  for (const std::string &answer : answers)
    c.Screen += Line(answer);
  c.Log = kLogHead + Probe(0, false) + Probe(1, true) + Probe(2, false) +
          kLogNotAll + (yes ? kLogContinue : kLogAborted);
  if (yes) {
    c.Lines.push_back("0x100");
    c.Screen += kPrompt + Line("0x100") + Checking(1) + Done(1);
    *c.Log += Valid("0x100") + PatchedLog(1, "0x100");
    c.Outputs = {{"zarmow.ex_", Patched(Shipped(1), 1, 0x100)}};
  } else {
    c.Outputs = {{"zarmow.ex_", std::nullopt}};
  }
  return c;
}

// Rejected entries, each with the messages it draws, in their order.
struct TRejected {
  const char *Entry;
  std::vector<std::string> Messages;
};

// A run whose rejected entries come before the accepted fff0, each with
// the messages it earns.
TCase Rejections(const std::string &name,
                 const std::vector<TRejected> &rejected) {
  // The log and copies come from the final fff0 alone, so a rejected entry must leave no trace in
  // either.
  TCase c = AllFound(name, "fff0", "fff0", 0xFFF0);
  c.Lines.clear();
  std::string dialogue;
  for (const TRejected &r : rejected) {
    c.Lines.push_back(r.Entry);
    dialogue += kPrompt + Line(r.Entry);
    for (const std::string &message : r.Messages)
      dialogue += message;
    dialogue += kInvalid;
  }
  c.Lines.push_back("fff0");
  c.Screen.replace(kBanner.size() + kAllFound.size(), 0, dialogue);
  return c;
}

// A run with all targets that stops at the address prompt, after entries
// that each draw the alignment message.
TCase StoppedAtAddress(const std::string &name,
                       const std::vector<std::string> &lines) {
  TCase c;
  c.Name = name;
  c.Files = AllTargets();
  c.Lines = lines;
  c.ExitCode = 255;
  c.Screen = kBanner + kAllFound;
  for (const std::string &line : lines)
    c.Screen += kPrompt + Line(line) + kBoundary + kInvalid;
  // One prompt more than there are lines: the run stops while waiting here, so nothing follows on
  // the screen.
  c.Screen += kPrompt;
  c.Log = AllProbes() + kLogAllFound;
  for (const patch_agreement::TTarget &row : kTargets)
    c.Outputs.push_back({row.Output, std::nullopt});
  return c;
}

// A run that stops at the continue question, after wrong answers.
TCase StoppedAtQuestion(const std::string &name,
                        const std::vector<std::string> &lines) {
  TCase c = OnlyConsoleTool(name, lines, false);
  // The log set next ends at the probes. The warning that targets are missing is absent too, so it
  // must not be logged before an accepted answer.
  c.ExitCode = 255;
  *c.Log = kLogHead + Probe(0, false) + Probe(1, true) + Probe(2, false);
  return c;
}

// A run with all targets that fails at the copy of `row`: the rows before
// it were copied, the screen line of `row` ends in the report.
TCase FailedCopy(const std::string &name, int row, const std::string &report,
                 int status) {
  TCase c = AllFound(name, "fff0", "fff0", 0xFFF0);
  c.ExitCode = status;
  c.Screen = kBanner + kAllFound + kPrompt + Line("fff0");
  c.Log = AllProbes() + kLogAllFound + Valid("fff0");
  for (int done = 0; done < row; ++done) {
    c.Screen += Checking(done) + Done(done);
    *c.Log += PatchedLog(done, "fff0");
  }
  c.Screen += Checking(row) + Line(report);
  // Keeps the copies finished before `row` and says nothing about `row` itself; a caller that
  // knows what was written of it inserts that entry. Later outputs must not exist, as the run ends
  // at the first failure.
  c.Outputs.resize(row);
  for (int later = row + 1; later < 3; ++later)
    c.Outputs.push_back({kTargets[later].Output, std::nullopt});
  return c;
}

} // namespace

// The cases are one table, shared by the DOS build on the emulated machine
// and the Linux build, so that both meet the same dialogues.
std::vector<TCase> AllCases() {
  std::vector<TCase> cases;

  // The run the user meets first, spelled out in full.
  TCase all = AllFound("AllFoundFff0", "fff0", "fff0", 0xFFF0);
  all.Screen =
      "Patch utility by Vesk\r\n"
      "\r\n"
      "All target files found\r\n"
      "Enter Base I/O address to use (Hexadecimal format, 4 digit "
      "max) > fff0\r\n"
      "Checking zarmoini.com ...Done (output file is zarmoini.co_)\r\n"
      "Checking zarmow.exe ...Done (output file is zarmow.ex_)\r\n"
      "Checking zarmowin.exe ...Done (output file is zarmowin.ex_)\r\n";
  all.Log = "Checking for Target Files :\r\n"
            "     zarmoini.com ... Found\r\n"
            "     zarmow.exe ... Found\r\n"
            "     zarmowin.exe ... Found\r\n"
            "All target files found.\r\n"
            "\r\n"
            "Valid Hex base address supplied.   Hex=fff0\r\n"
            "\r\n"
            "zarmoini.com was patched with new Hex IO base addr =fff0\r\n"
            "Original file unchanged, Patched file written to zarmoini.co_\r\n"
            "\r\n"
            "zarmow.exe was patched with new Hex IO base addr =fff0\r\n"
            "Original file unchanged, Patched file written to zarmow.ex_\r\n"
            "\r\n"
            "zarmowin.exe was patched with new Hex IO base addr =fff0\r\n"
            "Original file unchanged, Patched file written to zarmowin.ex_\r\n";
  for (int row = 0; row < 3; ++row)
    all.Outputs[row].second = Shipped(row); // 0xFFF0 gives the files back
  cases.push_back(all);

  // Accepted entries: the token goes to the log as typed.
  struct TAccepted {
    const char *Name, *Typed, *Token;
    uint16_t Base;
  };
  const TAccepted accepted[] = {
      {"Upper", "FFF0", "FFF0", 0xFFF0},
      {"Dollar", "$fff0", "$fff0", 0xFFF0},
      {"ZeroX", "0xFFF0", "0xFFF0", 0xFFF0},
      {"ZeroBigX", "0XFFF0", "0XFFF0", 0xFFF0},
      {"SuffixH", "fff0h", "fff0h", 0xFFF0},
      {"SuffixBigH", "FFF0H", "FFF0H", 0xFFF0},
      {"LeadingZero", "0FFF0", "0FFF0", 0xFFF0},
      {"CutTo31", "000000000000000000000000000FFF0123",
       "000000000000000000000000000FFF0", 0xFFF0},
      {"PrefixAndSuffix", "$fff0H", "$fff0H", 0xFFF0},
      {"Words", "   fff0   and more", "fff0", 0xFFF0},
      {"Base0100", "0100", "0100", 0x0100},
      {"Base0", "0", "0", 0},
      {"EmptyLine", "", "", 0},
      {"LoneDollar", "$", "$", 0},
      {"LoneZeroX", "0x", "0x", 0},
      {"LoneH", "h", "h", 0},
      {"ZeroXBlank", "0x FFF0", "0x", 0},
      {"EightDigits", "0000fff0", "0000fff0", 0xFFF0},
  };
  for (const TAccepted &a : accepted)
    cases.push_back(
        AllFound(std::string("Accepts") + a.Name, a.Typed, a.Token, a.Base));

  // Targets from another build, with other words at their points.
  TCase other = AllFound("PatchesWhateverThePointsHold", "0100", "0100", 0x100);
  for (int row = 0; row < 3; ++row) {
    other.Files[row].Bytes = Patched(Shipped(row), row, 0x1230);
    other.Outputs[row].second = Patched(Shipped(row), row, 0x100);
  }
  cases.push_back(other);

  cases.push_back(Rejections(
      "RejectsEntriesWithTheirMessagesInOrder",
      {
          {"fff8", {kBoundary}},
          {"10000", {kTooLarge}},
          {"12345", {kTooLarge, kBoundary}},
          {"80000000", {kTooLarge}},
          {"8000fff0", {kTooLarge}},
          {"123456780", {kTooLarge}},
          {"fedcba987", {kTooLarge, kBoundary}},
          {"x10", {}},
          {"$$10", {}},
          {"00x10", {}},
          {"0x$10", {}},
          {"fffg", {}},
          {"10hh", {}},
          {"xyz", {}},
          {"\tfff0", {}},
          {"0000000000000000000000000000fff0", {kBoundary}}, // cut to 31
      }));

  TCase none;
  none.Name = "NoneFound";
  none.Screen = kBanner + NotFound(0) + NotFound(1) + NotFound(2) + kNoneFound;
  none.Log = kLogHead + Probe(0, false) + Probe(1, false) + Probe(2, false) +
             "\r\nNo target files found. Patch aborted\r\n";
  for (const patch_agreement::TTarget &row : kTargets)
    none.Outputs.push_back({row.Output, std::nullopt});
  cases.push_back(none);

  cases.push_back(OnlyConsoleTool("SomeFoundYes", {"y"}, true));
  cases.push_back(OnlyConsoleTool("SomeFoundBigYes", {"Yes please"}, true));
  cases.push_back(OnlyConsoleTool("SomeFoundNo", {"n"}, false));
  cases.push_back(OnlyConsoleTool("SomeFoundBigNo", {"N"}, false));
  cases.push_back(OnlyConsoleTool("SomeFoundNoWord", {"No"}, false));
  cases.push_back(OnlyConsoleTool("SomeFoundNonsense", {"nonsense"}, false));
  cases.push_back(OnlyConsoleTool("SomeFoundWrongAnswersFirst",
                                  {" y", "", "?", "x", "Y"}, true));

  TCase readOnly = OnlyConsoleTool("ReadOnlyTargetIsMissing", {"n"}, false);
  readOnly.Files = AllTargets();
  readOnly.Files[0].ReadOnly = true;
  readOnly.Files[2].ReadOnly = true;
  cases.push_back(readOnly);

  TCase exact = OnlyConsoleTool("Row2InputOf306Bytes", {"y"}, true);
  exact.Files[0].Bytes = Shipped(1).substr(0, 306);
  exact.Outputs[0].second = Patched(exact.Files[0].Bytes, 1, 0x100);
  cases.push_back(exact);

  TCase shortInput = FailedCopy("Row1InputOf15Bytes", 0,
                                "Error 100 copying to zarmoini.co_", 100);
  shortInput.Files[0].Bytes = Shipped(0).substr(0, 15);
  shortInput.Outputs.insert(shortInput.Outputs.begin(),
                            {"zarmoini.co_", Shipped(0).substr(0, 14)});
  cases.push_back(shortInput);

  TCase empty =
      FailedCopy("EmptyInput", 0, "Error 100 copying to zarmoini.co_", 100);
  empty.Files[0].Bytes.clear();
  empty.Outputs.insert(empty.Outputs.begin(), {"zarmoini.co_", ""});
  cases.push_back(empty);

  TCase full =
      FailedCopy("DiskFull", 1, "Error 101 copying to zarmow.ex_", 101);
  full.Limit = TLimit::DiskFull;
  cases.push_back(full);

  TCase locked =
      FailedCopy("ReadOnlyOutput", 0, "Error 5 creating zarmoini.co_", 5);
  locked.Files.push_back({"zarmoini.co_", "kept as it was", true});
  locked.Outputs.insert(locked.Outputs.begin(),
                        {"zarmoini.co_", std::string("kept as it was")});
  cases.push_back(locked);

  TCase handles =
      FailedCopy("NoFreeHandle", 0, "Error 4 creating zarmoini.co_", 4);
  handles.Limit = TLimit::NoHandle;
  handles.Outputs.insert(handles.Outputs.begin(),
                         {"zarmoini.co_", std::nullopt});
  cases.push_back(handles);

  TCase breakQuestion = StoppedAtQuestion("BreakAtQuestion", {" y", "x"});
  breakQuestion.BreakAtRead = 3;
  cases.push_back(breakQuestion);
  TCase breakAddress = StoppedAtAddress("BreakAtAddress", {});
  breakAddress.BreakAtRead = 1;
  cases.push_back(breakAddress);
  TCase breakRetry = StoppedAtAddress("BreakAtAddressRetry", {"fff8", "8"});
  breakRetry.BreakAtRead = 3;
  cases.push_back(breakRetry);

  cases.push_back(StoppedAtQuestion("EndOfInputAtQuestion", {"", "z"}));
  cases.push_back(StoppedAtAddress("EndOfInputAtAddress", {"fff8"}));

  // "/?" anywhere on the command line: the usage text alone, no dialogue,
  // no log and no file, though the targets are there and a line is typed.
  // Other words are passed over, as ever.
  const std::string usage =
      "zarmptch writes copies of zarmoini.com, zarmow.exe and zarmowin.exe\r\n"
      "that use another I/O base. Usage: zarmptch, run in their folder\r\n";
  const std::pair<const char *, const char *> asked[] = {
      {"UsageAsked", " /?"},
      {"UsageAskedInsideAWord", " x/?y"},
      {"UsageAskedAfterAWord", " fff0 /?"}};
  for (const auto &[name, tail] : asked) {
    TCase c = AllFound(name, "0100", "0100", 0x100);
    c.Tail = tail;
    c.Screen = usage;
    c.Log = std::nullopt;
    for (auto &output : c.Outputs)
      output.second = std::nullopt;
    cases.push_back(c);
  }
  TCase words = AllFound("OtherWordsArePassedOver", "0100", "0100", 0x100);
  words.Tail = " / ? 0100 ?/";
  cases.push_back(words);

  TCase again =
      AllFound("SecondRunReplacesLogAndOutputs", "0100", "0100", 0x100);
  again.Files.push_back({"zarmptch.log", std::string(5000, 'L')});
  for (int row = 0; row < 3; ++row)
    again.Files.push_back({kTargets[row].Output, std::string(150000, 'O')});
  cases.push_back(again);

  // These targets are cut at and around every patch point, or longer: where
  // the input ends inside a patch point the copy stops at that point with
  // status 100; otherwise it has the input's length.
  for (int row = 0; row < 3; ++row) {
    const patch_agreement::TTarget &r = kTargets[row];
    std::vector<size_t> lengths = {1, kSizes[row] + 5000};
    for (size_t offset : r.Offsets)
      for (size_t at : {offset - 1, offset, offset + 1, offset + 2, offset + 3})
        lengths.push_back(at);
    for (size_t length : lengths) {
      std::string input = Shipped(row);
      if (length <= input.size())
        input.resize(length);
      else
        input += Pattern(length - input.size(), 99);
      size_t stop = length;
      for (size_t offset : r.Offsets)
        if (length < offset + 2 && stop == length)
          stop = length < offset ? length : offset;
      std::string name = std::string("Row") + char('1' + row) + "Of" +
                         std::to_string(length) + "Bytes";
      TCase c;
      if (stop == length && length >= r.Offsets.back() + 2) {
        c = AllFound(name, "0100", "0100", 0x100);
        c.Outputs[row].second = Patched(input, row, 0x100);
      } else {
        c = FailedCopy(name, row,
                       std::string("Error 100 copying to ") + r.Output, 100);
        c.Outputs.insert(c.Outputs.begin() + row,
                         {r.Output, input.substr(0, stop)});
      }
      c.Files[row].Bytes = input;
      cases.push_back(c);
    }
  }

  return cases;
}

// gtest names and prints a case by its name.
std::string CaseName(const TCase &test) { return test.Name; }

void PrintTo(const TCase &test, std::ostream *out) { *out << test.Name; }

namespace {

using zarmo_test::ReadFile;

// A long file is shown by its size, so that a failure stays readable.
std::string Show(const std::string &bytes) {
  return bytes.size() > 400 ? std::to_string(bytes.size()) + " bytes" : bytes;
}

} // namespace

void Check(const TRunner &runner, const TCase &test) {
  zarmo_test::TempDir temp;
  const fs::path &folder = temp.path();
  for (const TFile &file : test.Files)
    zarmo_test::WriteFile(folder / file.Name, file.Bytes,
                          file.ReadOnly ? 0444 : 0644);

  TRun run = runner(folder, test);

  EXPECT_EQ(run.ExitCode, test.ExitCode);
  EXPECT_EQ(run.Screen, test.Screen);
  // No value in Log means that the file must not exist, which is not the same as an empty log.
  if (test.Log) {
    EXPECT_EQ(ReadFile(folder / "zarmptch.log"), *test.Log);
  } else {
    EXPECT_FALSE(fs::exists(folder / "zarmptch.log"));
  }
  for (const auto &[name, bytes] : test.Outputs) {
    if (!bytes) {
      EXPECT_FALSE(fs::exists(folder / name)) << name;
      continue;
    }
    EXPECT_TRUE(fs::exists(folder / name)) << name;
    std::string got = ReadFile(folder / name);
    // Compared as a bool, since EXPECT_EQ would print both files in full.
    EXPECT_TRUE(got == *bytes)
        << name << ": " << Show(got) << " instead of " << Show(*bytes);
  }
  // Targets must be unchanged after failed runs too. Other files in the list, such as an old log
  // or copy, are skipped because a run may replace them.
  for (const TFile &file : test.Files)
    for (const patch_agreement::TTarget &row : kTargets)
      if (file.Name == row.Input) {
        EXPECT_TRUE(ReadFile(folder / file.Name) == file.Bytes)
            << file.Name << " was changed";
      }
}

} // namespace patch_cases
