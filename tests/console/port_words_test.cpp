// The patch utility rewrites fixed offsets of the shipped files; these
// tests hold the builds to them.
#include <gtest/gtest.h>

#include "tests/support/dos_machine.h"

namespace zarmo_test {
namespace {

// Offsets of every occurrence of a 16-bit little-endian word.
std::vector<size_t> WordsAt(const std::string &bytes, uint16_t word) {
  std::vector<size_t> at;
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    if ((uint8_t)bytes[i] == (word & 0xFF) &&
        (uint8_t)bytes[i + 1] == word >> 8)
      at.push_back(i);
  return at;
}

std::string Patched(std::string bytes, const std::vector<size_t> &offsets,
                    uint16_t word) {
  for (size_t at : offsets) {
    bytes[at] = (char)(word & 0xFF);
    bytes[at + 1] = (char)(word >> 8);
  }
  return bytes;
}

using PortWords = DosMachine;

TEST_F(PortWords, ZarmowHoldsThePortOnlyAtItsTwoPatchPoints) {
  std::string exe = ReadFile(DistFile("zarmow.exe"));
  EXPECT_EQ(WordsAt(exe, 0xFFF8), (std::vector<size_t>{298, 304}));
}

TEST_F(PortWords, ZarmoiniHoldsTheBaseOnlyAtOffsetFourteen) {
  std::string com = ReadFile(DistFile("zarmoini.com"));
  EXPECT_EQ(WordsAt(com, 0xFFF1), (std::vector<size_t>{14}));
  EXPECT_TRUE(WordsAt(com, 0xFFF0).empty());
  EXPECT_TRUE(WordsAt(com, 0xFFF8).empty());
}

// A copy patched to base 0x0100, after an initializer patched the same way,
// sets and reports through port 0x0108.
TEST_F(PortWords, PatchedCopiesReallyMoveTheBlock) {
  WriteFile(drive_ / "zarmoini.com",
            Patched(ReadFile(DistFile("zarmoini.com")), {14}, 0x0101));
  WriteFile(drive_ / "zarmow.exe",
            Patched(ReadFile(DistFile("zarmow.exe")), {298, 304}, 0x0108));

  k6emu::Result init = Run("zarmoini.com", "");
  EXPECT_EQ(Trace(init.Trace), Trace({Wrmsr(0x0101)}));

  k6emu::Result set = Run("zarmow.exe", " 3");
  EXPECT_EQ(set.Stdout, "Clock multiplier is now 3.0\r\n");
  EXPECT_EQ(Trace(set.Trace), Trace({Out32(0x0108, 0x12AA)}));

  k6emu::Result report = Run("zarmow.exe", " =");
  EXPECT_EQ(report.Stdout, "Current (soft) multiplier setting is 3.0\r\n");
  EXPECT_EQ(Trace(report.Trace), Trace({In32(0x0108, 0x12AA)}));
}

} // namespace
} // namespace zarmo_test
