// These tests check the user manual and the two packages a DOS user
// receives.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "tests/support/dos_machine.h"
#include "tests/support/spawn.h"

namespace zarmo_test {
namespace {

const fs::path kPackage = ZARMO_PACKAGE_DIR;

// DOS keeps file names in upper case, so the package's names are compared
// in upper case.
std::string Upper(std::string s) {
  // toupper is undefined for negative values other than EOF, and char may be signed, hence the
  // cast.
  for (char &c : s)
    c = (char)toupper((unsigned char)c);
  return s;
}

// The shipped files under the upper-case names the packages give them.
const std::set<std::string> kShipped = [] {
  std::set<std::string> names;
  for (const std::string &file : kShippedFiles)
    names.insert(Upper(file));
  return names;
}();

// The lines a program prints, as a set.
std::set<std::string> Lines(const std::vector<std::string> &argv) {
  // A set makes the comparison independent of the order in which the tool lists files; a name
  // listed twice counts once.
  std::set<std::string> lines;
  std::istringstream output(RunProgram(argv).out);
  std::string line;
  while (std::getline(output, line))
    lines.insert(line);
  return lines;
}

TEST(Manual, IsDosTextOfShortLines) {
  std::string text = ReadFile(DistFile("README.TXT"));
  ASSERT_FALSE(text.empty());
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  // getline takes the LF away and leaves the CR, so each line must still end in CR, and the width
  // limit of 78 leaves that CR out. The check on the last byte after the loop is needed because
  // getline also accepts a final line without LF.
  while (std::getline(lines, line)) {
    ++number;
    // This has to stop the test, since back() on an empty string is undefined.
    ASSERT_FALSE(line.empty()) << "line " << number << " has no CR";
    EXPECT_EQ(line.back(), '\r') << "line " << number;
    EXPECT_LE(line.size() - 1, 78u) << "line " << number;
    for (char c : line)
      EXPECT_TRUE(c == '\r' || (c >= 0x20 && c < 0x7F)) << "line " << number;
  }
  EXPECT_EQ(text.back(), '\n');
}

// The manual names every shipped program, and no other of the suite.
TEST(Manual, NamesEveryShippedProgramAndNoOther) {
  std::string text = Upper(ReadFile(DistFile("README.TXT")));
  std::regex name(R"(ZARM[A-Z0-9]*\.(COM|EXE|SYS))");
  // A set, so a program may be named many times; the text is upper-cased first, so any spelling of
  // the case counts.
  std::set<std::string> named;
  for (std::sregex_iterator i(text.begin(), text.end(), name), end; i != end;
       ++i)
    named.insert(i->str());
  std::set<std::string> programs = kShipped;
  programs.erase("README.TXT");
  EXPECT_EQ(named, programs);
}

TEST(Packages, FloppyHoldsTheShippedFilesUnderShortNames) {
  std::set<std::string> files;
  // Only the part after the last slash is kept. Without a slash rfind gives npos, and npos + 1 is
  // 0, which keeps the whole line.
  for (const std::string &path :
       Lines({"mdir", "-b", "-i", kPackage / "zarmo.img", "::"}))
    files.insert(path.substr(path.rfind('/') + 1));
  EXPECT_EQ(files, kShipped);
  // 2880 sectors of 512 bytes, a 1.44 MB floppy.
  EXPECT_EQ(fs::file_size(kPackage / "zarmo.img"), 1474560u);
}

TEST(Packages, ZipHoldsTheSameBytes) {
  EXPECT_EQ(Lines({"unzip", "-Z1", kPackage / "zarmo.zip"}), kShipped);
  // The names alone would not show a stale or altered file, so each one is unpacked to stdout and
  // compared byte for byte with the shipped file.
  for (const std::string &file : kShippedFiles)
    EXPECT_EQ(
        RunProgram({"unzip", "-p", kPackage / "zarmo.zip", Upper(file)}).out,
        ReadFile(DistFile(file)))
        << file;
}

using FromFloppy = DosMachine;

TEST_F(FromFloppy, ZarmowRunsFromTheImagesCopy) {
  RunProgram({"mcopy", "-n", "-i", kPackage / "zarmo.img", "::ZARMOW.EXE",
              "::ZARMOINI.COM", drive_.string() + "/"});
  // The result of mcopy is not looked at, so a failed copy stops the test here.
  ASSERT_TRUE(fs::exists(drive_ / "ZARMOW.EXE"));
  // The initializer goes first because the machine's state carries over from one Run to the next
  // within a test, and zarmow reaches the control port only once the block is on.
  Run("ZARMOINI.COM", "");
  Run("ZARMOW.EXE", " =");
  k6emu::Result r = Run("ZARMOW.EXE", " 5.5");
  EXPECT_EQ(r.Stdout, "Clock multiplier is now 5.5\r\n");
  EXPECT_EQ(Trace(r.Trace), Trace({Switch32(kControlPort, 0x126A)}));
}

} // namespace
} // namespace zarmo_test
