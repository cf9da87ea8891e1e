// The patch table against the shipped builds: each target in the
// distribution folder holds its words where its row says, a copy patched
// with the shipped base is the file itself, and 0x0100 moves exactly those
// words.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "tests/patcher/agreement.h"

namespace patch_agreement {
namespace {

namespace fs = std::filesystem;
using zarmo_test::ReadFile;

// Runs the Linux zarmptch in a fresh folder that holds only the shipped
// target, answers yes and `typed`; returns the bytes of the copy.
std::string PatchedCopy(const TTarget &target, const std::string &typed) {
  fs::path folder = fs::temp_directory_path() /
                    ("zarmptch-agree-" + std::string(target.Name) + "-" +
                     std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy_file(fs::path(ZARMO_DIST_DIR) / target.Input, folder / target.Input);
  std::string command = "cd '" + folder.string() + "' && printf 'y\\n" + typed +
                        "\\n' | '" ZARMPTCH_LINUX "' >/dev/null";
  EXPECT_EQ(system(command.c_str()), 0) << command;
  std::string copy = ReadFile(folder / target.Output);
  fs::remove_all(folder);
  return copy;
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
