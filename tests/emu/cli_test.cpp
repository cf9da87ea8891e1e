// The command line k6emu (emu/main.cpp) and its text (emu/cli_text.cpp).
#include <gtest/gtest.h>

#include <regex>

#include "emu/cli_text.h"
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

// Every fault of the command line is a usage error: 125 and one line.
TEST(CommandLine, BadOptionsExit125WithTheirLine) {
  struct Case {
    std::vector<std::string> args;
    const char *line;
  };
  const std::string script = Fixture("script.com");
  const Case cases[] = {
      {{"--no-such-option", script},
       "unknown option --no-such-option (see --help)"},
      {{"-x", script}, "unknown option -x (see --help)"},
      {{"-yx", script}, "unknown option -y (see --help)"},
      {{"--epmr"}, "--epmr needs a value (see --help)"},
      {{"--epmr", "x1", script}, "--epmr: not a number: x1"},
      {{"--max-insns", "-1", script}, "--max-insns: not a number: -1"},
      {{"--tail", "\\x", script}, "--tail: \\x needs hex digits"},
      {{"--cpu", "AMD,5", script}, "--cpu: VENDOR,FAMILY,MODEL[,STEPPING]"},
      {{"--cpu", "AMD,5,13,0,1", script},
       "--cpu: VENDOR,FAMILY,MODEL[,STEPPING]"},
      {{"--trace"}, "no PROGRAM given (see --help)"},
      {{"--tail", " e 01", script, "e"},
       "--tail and program arguments exclude each other"},
      {{"--device", script, script},
       "--device runs no PROGRAM and takes no --tail"},
      {{"--cwd", "/no/such/folder", script}, "no such folder: /no/such/folder"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    CliRun run = RunCli(c.args);
    EXPECT_EQ(run.status, 125);
    EXPECT_EQ(run.err, "k6emu: " + std::string(c.line) + "\n");
  }
}

// The options end at PROGRAM or at "--"; a value may follow "=".
TEST(CommandLine, OptionsEndAtTheProgram) {
  const std::string script = Fixture("script.com");
  CliRun run = RunCli({script, "e", "07", "--trace"});
  EXPECT_EQ(run.status, 7);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(RunCli({"--", script, "e", "07"}).status, 7);
  EXPECT_EQ(RunCli({"--epmr=0xFFF1", script, "i4", "FFF8"}).err,
            "I=0000000A\r\n");
}

TEST(CommandLineText, NumbersAsCWritesThem) {
  struct Case {
    const char *text;
    bool ok;
    uint64_t value;
  };
  const Case cases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"0x1F", true, 31},
      {"0XfFf1", true, 0xFFF1},
      {"017", true, 15},
      {"18446744073709551615", true, UINT64_MAX},
      {"18446744073709551616", false, 0},
      {"", false, 0},
      {"-1", false, 0},
      {"+1", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"0x", false, 0},
      {"12z", false, 0},
      {"09", false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    uint64_t value = 12345;
    EXPECT_EQ(k6emu::ParseNumber(c.text, &value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
  uint64_t value;
  EXPECT_FALSE(k6emu::ParseNumber(std::string("1\0", 2), &value));
}

TEST(CommandLineText, TailEscapes) {
  struct Case {
    const char *text;
    bool ok;
    std::string out;
  };
  const Case cases[] = {
      {"plain", true, "plain"},
      {"\\t\\r\\n\\a\\b\\e", true, "\t\r\n\a\b\x1B"},
      {"a\\0b", true, std::string("a\0b", 3)},
      {"\\x20e 0\\x37", true, " e 07"},
      {"\\x4", true, "\x04"},
      {"\\x414", true, "A4"},
      {"\\xfF", true, "\xFF"},
      {"\\\\ \\\" \\q", true, "\\ \" q"},
      {"end\\", true, "end\\"},
      {"\\x", false, ""},
      {"\\xg", false, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::string out;
    EXPECT_EQ(k6emu::Unescape(c.text, &out), c.ok);
    if (c.ok) {
      EXPECT_EQ(out, c.out);
    }
  }
}

} // namespace
