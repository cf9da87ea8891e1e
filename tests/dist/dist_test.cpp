// The user manual and the two packages a DOS user receives.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <sstream>

#include "tests/support/dos_machine.h"

namespace zarmo_test {
namespace {

const fs::path kPackage = ZARMO_PACKAGE_DIR;
const std::set<std::string> kShipped = {
    "README.TXT", "ZARMOINI.COM", "ZARMOINI.SYS", "ZARMOW.EXE",
    "ZARMO.EXE",  "ZARMOWIN.EXE", "ZARMPTCH.EXE"};

std::string Command(const std::string &command) {
  std::string output;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe)
    return output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    output.append(buffer, n);
  pclose(pipe);
  return output;
}

// The lines a command prints, as a set.
std::set<std::string> Lines(const std::string &command) {
  std::set<std::string> lines;
  std::istringstream output(Command(command));
  std::string line;
  while (std::getline(output, line))
    lines.insert(line);
  return lines;
}

std::string Upper(std::string s) {
  for (char &c : s)
    c = (char)toupper((unsigned char)c);
  return s;
}

TEST(Manual, IsDosTextOfShortLines) {
  std::string text = ReadFile(DistFile("README.TXT"));
  ASSERT_FALSE(text.empty());
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    ASSERT_FALSE(line.empty()) << "line " << number << " has no CR";
    EXPECT_EQ(line.back(), '\r') << "line " << number;
    EXPECT_LE(line.size() - 1, 78u) << "line " << number;
    for (char c : line)
      EXPECT_TRUE(c == '\r' || (c >= 0x20 && c < 0x7F)) << "line " << number;
  }
  EXPECT_EQ(text.back(), '\n');
}

// Every program of the suite the manual names is shipped.
TEST(Manual, NamesOnlyShippedFiles) {
  std::string text = Upper(ReadFile(DistFile("README.TXT")));
  std::regex name(R"(ZARM[A-Z0-9]*\.(COM|EXE|SYS))");
  std::set<std::string> named;
  for (std::sregex_iterator i(text.begin(), text.end(), name), end; i != end;
       ++i)
    named.insert(i->str());
  EXPECT_EQ(named.size(), 6u);
  for (const std::string &file : named)
    EXPECT_TRUE(kShipped.count(file)) << file;
}

TEST(Packages, FloppyHoldsTheSevenFilesUnderShortNames) {
  std::set<std::string> files;
  for (const std::string &path :
       Lines("mdir -b -i '" + (kPackage / "zarmo.img").string() + "' ::"))
    files.insert(path.substr(path.rfind('/') + 1));
  EXPECT_EQ(files, kShipped);
  EXPECT_EQ(fs::file_size(kPackage / "zarmo.img"), 1474560u);
}

TEST(Packages, ZipHoldsTheSameBytes) {
  EXPECT_EQ(Lines("unzip -Z1 '" + (kPackage / "zarmo.zip").string() + "'"),
            kShipped);
  for (const std::string &file : kShipped) {
    std::string lower = file;
    for (char &c : lower)
      c = (char)tolower((unsigned char)c);
    EXPECT_EQ(
        Command("unzip -p '" + (kPackage / "zarmo.zip").string() + "' " + file),
        ReadFile(DistFile(file == "README.TXT" ? file : lower)))
        << file;
  }
}

using FromFloppy = DosMachine;

TEST_F(FromFloppy, ZarmowRunsFromTheImagesCopy) {
  Command("mcopy -n -i '" + (kPackage / "zarmo.img").string() +
          "' ::ZARMOW.EXE ::ZARMOINI.COM '" + drive_.string() + "/'");
  ASSERT_TRUE(fs::exists(drive_ / "ZARMOW.EXE"));
  Run("ZARMOINI.COM", "");
  Run("ZARMOW.EXE", " =");
  k6emu::Result r = Run("ZARMOW.EXE", " 5.5");
  EXPECT_EQ(r.Stdout, "Clock multiplier is now 5.5\r\n");
  EXPECT_EQ(Trace(r.Trace), Trace({Switch32(kControlPort, 0x126A)}));
}

} // namespace
} // namespace zarmo_test
