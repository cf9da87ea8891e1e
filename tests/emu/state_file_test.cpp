// The power state carried between runs (emu/cli/state_file.cpp).
#include <gtest/gtest.h>

#include "emu/cli/state_file.h"
#include "tests/emu/emu_support.h"

namespace {

using namespace emu_test;
using k6emu::PowerState;

PowerState State(uint64_t epmr, uint32_t bvc, bool written) {
  PowerState state;
  state.Epmr = epmr;
  state.Bvc = bvc;
  state.BvcWritten = written;
  return state;
}

// Compares field by field so that a failure names the one that differs. A field added to
// PowerState goes unchecked until it is added here.
void ExpectSame(const PowerState &got, const PowerState &want) {
  EXPECT_EQ(got.Epmr, want.Epmr);
  EXPECT_EQ(got.Bvc, want.Bvc);
  EXPECT_EQ(got.BvcWritten, want.BvcWritten);
}

TEST(StateFile, WhatIsSavedLoadsBack) {
  TempDir dir;
  const std::string file = dir / "power";
  for (const PowerState &saved :
       {State(0, 0, false), State(0xFFF1, 0x126A, true),
        State(UINT64_MAX, UINT32_MAX, true),
        State(0x0101, 0x0000000A, false)}) {
    SCOPED_TRACE(saved.Epmr);
    std::string error;
    ASSERT_TRUE(k6emu::SaveState(file, saved, &error)) << error;
    // LoadState leaves a value alone when its key is absent, so the target starts with values that
    // differ from the saved ones in all three fields. A key that was not written or not read then
    // shows up as 1, 2 or the inverted flag.
    PowerState loaded = State(1, 2, !saved.BvcWritten);
    ASSERT_TRUE(k6emu::LoadState(file, &loaded, &error)) << error;
    ExpectSame(loaded, saved);
  }
  // Each save replaces the whole file, so only the last of the four states is left. Without a
  // TimeState argument no clock keys are written.
  EXPECT_EQ(ReadFile(file), "epmr 0x0000000000000101\n"
                            "bvc 0x0000000A\n"
                            "bvc-written 0\n");
}

// The clocks go with the power registers when given, and a file of an
// older k6emu, without them, leaves them as after reset.
TEST(StateFile, TheClocksLoadBackAndAnOldFileLeavesThemAtReset) {
  TempDir dir;
  const std::string file = dir / "power";
  k6emu::TimeState saved;
  saved.Multiplier = 2.0;
  // This is 2^32 + 1,000,000, so a TSC cut to 32 bits anywhere on the way would come back as
  // F4240.
  saved.Tsc = 0x1000F4240ull;
  saved.Nanoseconds = 123456789;
  std::string error;
  ASSERT_TRUE(
      k6emu::SaveState(file, State(0xFFF1, 0x128A, true), &error, &saved))
      << error;
  EXPECT_EQ(ReadFile(file), "epmr 0x000000000000FFF1\n"
                            "bvc 0x0000128A\n"
                            "bvc-written 1\n"
                            "multiplier 2.0\n"
                            "tsc 0x00000001000F4240\n"
                            "time-ns 123456789\n");
  PowerState power;
  k6emu::TimeState loaded;
  ASSERT_TRUE(k6emu::LoadState(file, &power, &error, &loaded)) << error;
  EXPECT_EQ(loaded.Multiplier, 2.0);
  EXPECT_EQ(loaded.Tsc, saved.Tsc);
  EXPECT_EQ(loaded.Nanoseconds, saved.Nanoseconds);
  WriteFile(file, "epmr 0xFFF1\nbvc 0x128A\nbvc-written 1\n");
  // A fresh object is needed here: reusing loaded would keep 2.0 and the saved counts, as the file
  // no longer has those keys. Its multiplier of 0.0 stands for the one set by the pins.
  k6emu::TimeState old;
  ASSERT_TRUE(k6emu::LoadState(file, &power, &error, &old)) << error;
  EXPECT_EQ(old.Multiplier, 0.0) << "the pins' multiplier";
  EXPECT_EQ(old.Tsc, k6emu::kTscAtReset);
  EXPECT_EQ(old.Nanoseconds, 0u);
}

// A missing file or key leaves the state as it was; comments and blank
// lines are skipped.
TEST(StateFile, WhatTheFileLacksStaysAsItWas) {
  TempDir dir;
  const std::string file = dir / "power";
  const PowerState before = State(0xFFF1, 0x126A, true);
  PowerState state = before;
  std::string error;
  // A missing file counts as success, so a first run can name a state file that doesn't exist yet.
  EXPECT_TRUE(k6emu::LoadState(dir / "none", &state, &error));
  ExpectSame(state, before);
  // The value has no 0x and is read as decimal 12, and the extra spaces around the key don't
  // matter. EPMR and the written flag have no line here and must keep their earlier values.
  WriteFile(file, "# after the driver\n\n  bvc  12\n");
  EXPECT_TRUE(k6emu::LoadState(file, &state, &error)) << error;
  ExpectSame(state, State(0xFFF1, 12, true));
}

TEST(StateFile, BadLinesAreRefusedByName) {
  struct Case {
    const char *content;
    const char *error;
  };
  // Numbers must be consumed whole, so "1.5" is no TSC of 1, and a minus sign is refused, where
  // strtoull would wrap -1 to the largest value. 0x100000000 is one above what the 32-bit BVC
  // holds. In the "vids" case the valid epmr line before it doesn't save the load: one bad line
  // fails the whole file.
  const Case cases[] = {
      {"epmr\n", "no value for epmr"},
      {"epmr 0x1 0x2\n", "epmr: more than one value"},
      {"epmr x1\n", "epmr: not a number: x1"},
      {"bvc -1\n", "bvc: not a number: -1"},
      {"bvc 0x100000000\n", "bvc: out of range: 0x100000000"},
      {"bvc-written 2\n", "bvc-written: out of range: 2"},
      {"epmr 0x1\nvids 3\n", "unknown key vids"},
      {"multiplier 7.0\n",
       "multiplier: none of 2.0 3.0 3.5 4.0 4.5 5.0 5.5 6.0: 7.0"},
      {"multiplier 2,0\n",
       "multiplier: none of 2.0 3.0 3.5 4.0 4.5 5.0 5.5 6.0: 2,0"},
      {"tsc 1.5\n", "tsc: not a number: 1.5"},
      {"time-ns -1\n", "time-ns: not a number: -1"},
  };
  TempDir dir;
  const std::string file = dir / "power";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.content);
    WriteFile(file, c.content);
    PowerState state;
    std::string error;
    EXPECT_FALSE(k6emu::LoadState(file, &state, &error));
    EXPECT_EQ(error, file + ": " + c.error);
  }
}

// Saving fails in a folder that is not there, and on a disk that is full
// when the file is closed.
TEST(StateFile, AFileThatCannotBeWrittenIsAnError) {
  TempDir dir;
  const std::string missing = dir / "no/such/folder";
  // /dev/full opens normally and fails only when data is flushed to it. A short text can sit in
  // the stream's buffer until the close, so SaveState has to check that step as well as the open.
  // The endings are the C library's texts for ENOENT and ENOSPC.
  const std::string cases[][2] = {
      {missing, "No such file or directory"},
      {"/dev/full", "No space left on device"},
  };
  for (const auto &c : cases) {
    std::string error;
    EXPECT_FALSE(k6emu::SaveState(c[0], PowerState(), &error));
    EXPECT_EQ(error, "cannot write " + c[0] + ": " + c[1]);
  }
}

} // namespace
