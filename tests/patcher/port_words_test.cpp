// The patch utility rewrites fixed offsets of the shipped files; these
// tests hold the builds to them.
#include <gtest/gtest.h>

#include "tests/patcher/agreement.h"
#include "tests/support/dos_machine.h"

namespace zarmo_test {
namespace {

using patch_agreement::Patched;
using patch_agreement::TTarget;

const TTarget &kInitializer = patch_agreement::kTargets[0];
const TTarget &kZarmow = patch_agreement::kTargets[1];

// Returns the offsets of every occurrence of a 16-bit little-endian word.
std::vector<size_t> WordsAt(const std::string &bytes, uint16_t word) {
  std::vector<size_t> at;
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    if ((uint8_t)bytes[i] == (word & 0xFF) &&
        (uint8_t)bytes[i + 1] == word >> 8)
      at.push_back(i);
  return at;
}

using PortWords = DosMachine;

TEST_F(PortWords, ZarmowHoldsThePortOnlyAtItsTwoPatchPoints) {
  std::string exe = ReadFile(DistFile(kZarmow.Input));
  EXPECT_EQ(WordsAt(exe, kControlPort), kZarmow.Offsets);
}

TEST_F(PortWords, ZarmoiniHoldsTheBaseOnlyAtItsPatchPoint) {
  std::string com = ReadFile(DistFile(kInitializer.Input));
  EXPECT_EQ(WordsAt(com, kInitializer.Shipped()), kInitializer.Offsets);
  EXPECT_TRUE(WordsAt(com, kIoBase).empty());
  EXPECT_TRUE(WordsAt(com, kControlPort).empty());
}

// A copy patched to base 0x0100, after an initializer patched the same way,
// sets and reports through port 0x0108.
TEST_F(PortWords, PatchedCopiesReallyMoveTheBlock) {
  for (const TTarget *target : {&kInitializer, &kZarmow})
    WriteFile(drive_ / target->Input,
              Patched(ReadFile(DistFile(target->Input)), *target, 0x0100));

  k6emu::Result init = Run("zarmoini.com", "");
  EXPECT_EQ(Trace(init.Trace), Trace({Wrmsr(0x0101)}));

  k6emu::Result set = Run("zarmow.exe", " 3");
  EXPECT_EQ(set.Stdout, "Clock multiplier is now 3.0\r\n");
  EXPECT_EQ(Trace(set.Trace), Trace({Switch32(0x0108, 0x12AA)}));

  k6emu::Result report = Run("zarmow.exe", " =");
  EXPECT_EQ(report.Stdout, "Current (soft) multiplier setting is 3.0\r\n");
  EXPECT_EQ(Trace(report.Trace), Trace({In32(0x0108, 0x12AA)}));
}

} // namespace
} // namespace zarmo_test
