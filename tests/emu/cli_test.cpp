// The command line k6emu (emu/main.cpp).
#include <gtest/gtest.h>

#include <regex>

#include "tests/emu/emu_support.h"

namespace {

using namespace emu_test;

TEST(CommandLine, ArgumentsMakeTheTailAndTraceAndCountGoToStderr) {
  TempDir dir;
  CliRun run = RunCli({"--drive-c", dir.path(), "--trace", "--count",
                       Fixture("script.com"), "w", "C0000086", "0", "FFF1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("k6emu trace: 1 accesses\n"
                         "WRMSR 0xC0000086 64 0x000000000000FFF1\n"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(
      std::regex_search(run.err, std::regex("k6emu instructions: [0-9]+\n")))
      << run.err;
  EXPECT_NE(run.err.find("k6emu int21 4Ch: 1\n"), std::string::npos) << run.err;
}

TEST(CommandLine, RawTailWithEscapesAndExitStatus) {
  CliRun run = RunCli({"--tail", "\\x20e 0\\x37", Fixture("script.com")});
  EXPECT_EQ(run.status, 7) << run.err;
}

TEST(CommandLine, StateFileCarriesThePowerState) {
  TempDir dir;
  std::string state = dir / "power.state";
  CliRun first = RunCli({"--state", state, "--epmr", "0xFFF1",
                         Fixture("script.com"), "o4", "FFF8", "126A"});
  ASSERT_EQ(first.status, 0) << first.err;
  CliRun second =
      RunCli({"--state", state, Fixture("script.com"), "i4", "FFF8"});
  EXPECT_EQ(second.err, "I=0000126A\r\n");
  CliRun third = RunCli({"--bvc", "0x1200", "--epmr", "0xFFF1",
                         Fixture("script.com"), "i4", "FFF8"});
  EXPECT_EQ(third.err, "I=00001200\r\n") << "--bvc counts as written";
}

TEST(CommandLine, BusMasterHangsAnUnguardedTransition) {
  std::vector<std::string> args = {
      "--epmr", "0xFFF1", "--trace", Fixture("script.com"),
      "o4",     "FFF8",   "126A"};
  CliRun free = RunCli(args);
  EXPECT_EQ(free.status, 0) << free.err;
  EXPECT_NE(free.err.find("OUT   0xFFF8 32 0x0000126A IF=1 CD=0 flushed=0\n"),
            std::string::npos)
      << free.err;
  args.insert(args.begin(), "--bus-master");
  CliRun busy = RunCli(args);
  EXPECT_EQ(busy.status, 125);
  EXPECT_EQ(busy.err.rfind("k6emu: the machine hung at ", 0), 0u) << busy.err;
}

TEST(CommandLine, ConsoleInputAndProgramOutput) {
  CliRun run = RunCli({"--input", "abc", Fixture("console.com"), "n", "80"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "abc\r\n[abc\r\n]<EOF>\r\n");
}

TEST(CommandLine, EmulatorFailureExits125WithAMessage) {
  CliRun run = RunCli({"--cpu", "GenuineIntel,6,8", Fixture("script.com"), "w",
                       "C0000086", "0", "1"});
  EXPECT_EQ(run.status, 125);
  EXPECT_EQ(run.err.rfind("k6emu: CPU fault #GP", 0), 0u) << run.err;
  EXPECT_EQ(RunCli({"--no-such-option", Fixture("script.com")}).status, 125);
  CliRun help = RunCli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: k6emu"), std::string::npos);
}

} // namespace
