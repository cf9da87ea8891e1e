// These tests run the DOS zarmptch.exe on the emulated machine through the
// table of cases, and check that patched copies of the shipped targets move
// the hardware access.
#include <gtest/gtest.h>

#include "emu/machine.h"
#include "tests/patcher/agreement.h"
#include "tests/patcher/run_cases.h"
#include "tests/support/dos_machine.h"

namespace {

using namespace patch_cases;

const char kProgram[] = ZARMO_DIST_DIR "/zarmptch.exe";

// The machine's drive C is the case's folder, so that the run finds the
// case's files where the user would have them.
k6emu::Config Machine(const fs::path &folder) {
  k6emu::Config config;
  config.DriveC = folder.string();
  return config;
}

// The machine for a case, with its disk and handle limits.
k6emu::Config Machine(const fs::path &folder, const TCase &test) {
  k6emu::Config config = Machine(folder);
  if (test.Limit == TLimit::DiskFull)
    config.DiskFree = 1000;
  if (test.Limit == TLimit::NoHandle)
    config.MaxHandles = 5 + 4;
  return config;
}

// Runs a case with its lines typed at the keyboard. The patch utility must
// touch no port, whatever the dialogue.
TRun RunDos(const fs::path &folder, const TCase &test) {
  k6emu::Config config = Machine(folder, test);
  config.InputLines = test.Lines;
  config.BreakAtRead = test.BreakAtRead;
  k6emu::Result result = k6emu::Run(config, kProgram, test.Tail);
  EXPECT_EQ(result.Outcome, k6emu::Outcome::Exited) << result.Message;
  EXPECT_EQ(k6emu::FormatTrace(result.Trace), "") << "no port is touched";
  // DOS itself echoes the key before it calls the program's INT 23h.
  const std::string echo = "^C\r\n";
  std::string &screen = result.Stdout;
  if (test.BreakAtRead && screen.size() >= echo.size() &&
      screen.compare(screen.size() - echo.size(), echo.size(), echo) == 0)
    screen.resize(screen.size() - echo.size());
  else if (test.BreakAtRead)
    ADD_FAILURE() << "no echo of Ctrl-Break";
  return {result.ExitCode, screen};
}

class DosRun : public ::testing::TestWithParam<TCase> {};

TEST_P(DosRun, ScreenLogAndFiles) { Check(RunDos, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, DosRun, ::testing::ValuesIn(AllCases()),
                         [](const auto &info) { return CaseName(info.param); });

// The same answers from a file behind handle 0 ("zarmptch < ANSWERS.TXT"),
// which DOS does not echo: the program shows each line itself, so the
// screen is the typed one. Ctrl-Break comes from the keyboard, not a file.
TRun RunDosFromFile(const fs::path &folder, const TCase &test) {
  std::string answers;
  for (const std::string &line : test.Lines)
    answers += line + "\r\n";
  zarmo_test::WriteFile(folder / "answers.txt", answers);
  k6emu::Config config = Machine(folder, test);
  config.InputFile = (folder / "answers.txt").string();
  k6emu::Result result = k6emu::Run(config, kProgram, test.Tail);
  EXPECT_EQ(result.Outcome, k6emu::Outcome::Exited) << result.Message;
  return {result.ExitCode, result.Stdout};
}

// A file cannot hold a Ctrl-Break, so the cases that need one are left out.
std::vector<TCase> CasesWithoutBreak() {
  std::vector<TCase> cases;
  for (const TCase &test : AllCases())
    if (!test.BreakAtRead)
      cases.push_back(test);
  return cases;
}

class DosRunFromFile : public ::testing::TestWithParam<TCase> {};

TEST_P(DosRunFromFile, ScreenLogAndFiles) { Check(RunDosFromFile, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, DosRunFromFile,
                         ::testing::ValuesIn(CasesWithoutBreak()),
                         [](const auto &info) { return CaseName(info.param); });

// A shipped target patched with base 0x0100 by zarmptch.exe, then put in
// place of the target on a fresh drive, as the user would.
class MovedBase : public zarmo_test::DosMachine {
protected:
  // Patches the shipped target in a folder of its own and puts the copy on
  // drive C: under the target's name.
  void Install(const patch_agreement::TTarget &target) {
    fs::path shipped = fs::path(ZARMO_DIST_DIR) / target.Input;
    ASSERT_TRUE(fs::exists(shipped)) << "the build did not make " << shipped;
    fs::path work = drive_ / "patch";
    fs::create_directories(work);
    fs::copy_file(shipped, work / target.Input);
    k6emu::Config config = Machine(work);
    config.InputLines = {"y", "0100"};
    k6emu::Result result = k6emu::Run(config, kProgram, "");
    EXPECT_EQ(result.ExitCode, 0) << result.Stdout << result.Message;
    fs::copy_file(work / target.Output, drive_ / target.Input);
  }
};

TEST_F(MovedBase, InitializerSwitchesTheBlockOnAt0100) {
  ASSERT_NO_FATAL_FAILURE(Install(patch_agreement::kTargets[0]));
  k6emu::Result result = Run("zarmoini.com", "");
  std::string trace = k6emu::FormatTrace(result.Trace);
  EXPECT_NE(trace.find("0x0000000000000101"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("FFF"), std::string::npos) << trace;
  EXPECT_EQ(result.Power.Epmr, 0x0101u);
}

TEST_F(MovedBase, ConsoleToolSetsAndReportsThroughPort0108) {
  ASSERT_NO_FATAL_FAILURE(Install(patch_agreement::kTargets[1]));
  config_.Power.Epmr = 0x0101; // as the patched initializer leaves it
  k6emu::Result set = Run("zarmow.exe", " 5.5");
  EXPECT_EQ(set.Stdout, "Clock multiplier is now 5.5\r\n");
  ASSERT_EQ(set.Trace.size(), 1u) << k6emu::FormatTrace(set.Trace);
  EXPECT_EQ(set.Trace[0].Kind, k6emu::AccessKind::Out);
  EXPECT_EQ(set.Trace[0].Address, 0x0108u);
  EXPECT_EQ(set.Trace[0].Value, 0x126Au);

  k6emu::Result report = Run("zarmow.exe", " =");
  EXPECT_EQ(report.Stdout, "Current (soft) multiplier setting is 5.5\r\n");
  ASSERT_EQ(report.Trace.size(), 1u) << k6emu::FormatTrace(report.Trace);
  EXPECT_EQ(report.Trace[0].Kind, k6emu::AccessKind::In);
  EXPECT_EQ(report.Trace[0].Address, 0x0108u);
}

} // namespace
