// These tests hold the patch table against the shipped builds: each target
// in the distribution folder holds its words where its row says, a copy
// patched with the shipped base is the file itself, and 0x0100 moves exactly
// those words.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/patcher/agreement.h"
#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace patch_agreement {
namespace {

namespace fs = std::filesystem;
using zarmo_test::ReadFile;

// Runs the Linux zarmptch in a fresh folder that holds only the shipped
// target, answers yes and `typed`; returns the bytes of the copy.
std::string PatchedCopy(const TTarget &target, const std::string &typed) {
  zarmo_test::TempDir folder;
  fs::copy_file(fs::path(ZARMO_DIST_DIR) / target.Input, folder / target.Input);
  zarmo_test::ProgramRun run = zarmo_test::RunProgram(
      {ZARMPTCH_LINUX}, "y\n" + typed + "\n", folder.path());
  EXPECT_EQ(run.status, 0) << "zarmptch answered y and " << typed;
  return ReadFile(folder / target.Output);
}

class Agreement : public ::testing::TestWithParam<TTarget> {};

TEST_P(Agreement, ShippedWordsAreAtTheTableOffsets) {
  const TTarget &target = GetParam();
  fs::path shipped = fs::path(ZARMO_DIST_DIR) / target.Input;
  ASSERT_TRUE(fs::exists(shipped)) << "the build did not make " << shipped;
  std::string bytes = ReadFile(shipped);
  ASSERT_GE(bytes.size(), target.Offsets.back() + 2);
  EXPECT_TRUE(bytes == Patched(bytes, target, kIoBase))
      << target.Input << " does not hold " << std::hex << target.Shipped()
      << " at its words";

  struct TBase {
    const char *Typed;
    uint16_t Base;
  };
  for (TBase base : {TBase{"fff0", 0xFFF0}, TBase{"0100", 0x0100}})
    EXPECT_TRUE(PatchedCopy(target, base.Typed) ==
                Patched(bytes, target, base.Base))
        << target.Output << " patched with " << base.Typed;
}

INSTANTIATE_TEST_SUITE_P(Targets, Agreement, ::testing::ValuesIn(kTargets),
                         [](const auto &info) { return info.param.Name; });

} // namespace
} // namespace patch_agreement
