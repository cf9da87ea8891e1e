// The command line k6emu (emu/cli/main.cpp) and its text
// (emu/cli/cli_text.cpp).
#include <gtest/gtest.h>

#include <regex>

#include "emu/cli/cli_text.h"
#include "tests/emu/emu_support.h"

namespace {

using namespace emu_test;

TEST(CommandLine, ArgumentsMakeTheTailAndTraceAndCountGoToStderr) {
  TempDir dir;
  CliRun run = RunCli({"--drive-c", dir.path(), "--trace", "--count",
                       Fixture("script.com"), "w", "C0000086", "0", "FFF1"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The script's numbers are hex and the high half comes first: 0 and FFF1 make the 64-bit value
  // 0x000000000000FFF1 of the trace line.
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
  // \x takes at most two hex digits, so the e after \x20 stays a letter. The tail becomes " e 07",
  // and the script's e command exits with 7.
  CliRun run = RunCli({"--tail", "\\x20e 0\\x37", Fixture("script.com")});
  EXPECT_EQ(run.status, 7) << run.err;
}

TEST(CommandLine, StateFileCarriesThePowerState) {
  TempDir dir;
  std::string state = dir / "power.state";
  CliRun first = RunCli({"--state", state, "--epmr", "0xFFF1",
                         Fixture("script.com"), "o4", "FFF8", "126A"});
  ASSERT_EQ(first.status, 0) << first.err;
  // This run has no --epmr. EPMR holds the base of the I/O block and its enable bit, so port FFF8
  // answers with 126A only if the state file brought back EPMR as well as the value.
  CliRun second =
      RunCli({"--state", state, Fixture("script.com"), "i4", "FFF8"});
  EXPECT_EQ(second.err, "I=0000126A\r\n");
  CliRun third = RunCli({"--bvc", "0x1200", "--epmr", "0xFFF1",
                         Fixture("script.com"), "i4", "FFF8"});
  EXPECT_EQ(third.err, "I=00001200\r\n") << "--bvc counts as written";
}

// A multiplier set in one run is in force in the next, whose TSC and time
// go on from the first's: 200 MHz at the 100 MHz bus after 2.0.
TEST(CommandLine, StateFileCarriesTheClocks) {
  TempDir dir;
  std::string state = dir / "power.state";
  // A semicolon parts the script's commands: o4 sets the multiplier, then q prints the TSC, so the
  // reading is taken after the change.
  CliRun first = RunCli({"--state", state, "--epmr", "0xFFF1",
                         Fixture("script.com"), "o4", "FFF8", "128A;q"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(ReadFile(state).find("multiplier 2.0\n"), std::string::npos);
  CliRun second =
      RunCli({"--state", state, Fixture("script.com"), "q;g", "2E9B"});
  ASSERT_EQ(second.status, 0) << second.err;
  std::regex wide("Q=([0-9A-F]{8}):([0-9A-F]{8})");
  std::smatch before, after;
  ASSERT_TRUE(std::regex_search(first.err, before, wide)) << first.err;
  ASSERT_TRUE(std::regex_search(second.err, after, wide)) << second.err;
  // Both readings are 16 hex digits, high half first, so comparing them as strings orders them as
  // numbers.
  EXPECT_GT(after.str(1) + after.str(2), before.str(1) + before.str(2));
  std::smatch window;
  ASSERT_TRUE(std::regex_search(second.err, window,
                                std::regex("G=00000000:([0-9A-F]{8})")))
      << second.err;
  // 2E9B hex is 11931, and the window lasts one tick more: 11932 ticks of the 1193182 Hz timer,
  // about 10 ms. At 200 MHz that is about 2,000,030 clocks, which this turns back into Hz.
  double hz = double(std::stoul(window.str(1), nullptr, 16)) * 1193182 / 11932;
  EXPECT_NEAR(hz / 200e6, 1.0, 0.001);
}

// --bus-mhz and --pins set the core clock, which --count shows as time:
// 25 M instructions at 133.33 MHz x 6.0 are 31.25 ms.
TEST(CommandLine, BusAndPinsSetTheCoreClock) {
  // 17D7840 hex is 25,000,000, the script's instruction count.
  CliRun run = RunCli({"--bus-mhz", "133.33", "--pins", "6.0", "--count",
                       Fixture("script.com"), "y", "17D7840"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::smatch elapsed;
  ASSERT_TRUE(std::regex_search(run.err, elapsed,
                                std::regex("k6emu elapsed: ([0-9.]+) s\n")))
      << run.err;
  // The 10 us allowed are about 8000 clocks at 799.98 MHz, room for the instructions the script
  // runs besides the 25 million.
  EXPECT_NEAR(std::stod(elapsed.str(1)), 25e6 / 799.98e6, 1e-5);
  EXPECT_NE(run.err.find("k6emu interrupts off: 0.000 us\n"), std::string::npos)
      << run.err;
}

TEST(CommandLine, BusMasterHangsAnUnguardedTransition) {
  std::vector<std::string> args = {
      "--epmr", "0xFFF1", "--trace", Fixture("script.com"),
      "o4",     "FFF8",   "126A"};
  CliRun free = RunCli(args);
  EXPECT_EQ(free.status, 0) << free.err;
  // The write is made with interrupts on, the cache enabled and nothing flushed. Without a bus
  // master the run still ends with 0; the same write hangs below.
  EXPECT_NE(free.err.find("OUT   0xFFF8 32 0x0000126A IF=1 CD=0 flushed=0\n"),
            std::string::npos)
      << free.err;
  // The option goes to the front, because whatever follows the program's name belongs to the
  // program.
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
  // An Intel processor has no EPMR, so the WRMSR that worked in the first test raises #GP here.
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
  // A bad value is quoted as written, but a bundle such as -yx is reported by its first letter.
  // The 65536 of --l2 and the 0 of --write-fail are good numbers and fail only on the option's
  // range. The last row fails because X is none of R, H, S and A.
  const Case cases[] = {
      {{"--no-such-option", script},
       "unknown option --no-such-option (see --help)"},
      {{"-x", script}, "unknown option -x (see --help)"},
      {{"-yx", script}, "unknown option -y (see --help)"},
      {{"--epmr"}, "--epmr needs a value (see --help)"},
      {{"--epmr", "x1", script}, "--epmr: not a number: x1"},
      {{"--max-insns", "-1", script}, "--max-insns: not a number: -1"},
      {{"--bus-mhz", "-5", script}, "--bus-mhz: not a clock in MHz: -5"},
      {{"--bus-mhz", "0", script}, "--bus-mhz: not a clock in MHz: 0"},
      {{"--bus-mhz", "1e2", script}, "--bus-mhz: not a clock in MHz: 1e2"},
      {{"--pins", "7", script},
       "--pins: none of 2.0 3.0 3.5 4.0 4.5 5.0 5.5 6.0: 7"},
      {{"--pins", "5.25", script},
       "--pins: none of 2.0 3.0 3.5 4.0 4.5 5.0 5.5 6.0: 5.25"},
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
      {{"--l2", "65536", script}, "--l2: 65536 is out of range"},
      {{"--write-fail", "0", script}, "--write-fail: 0 is out of range"},
      {{"--boot-drive", "1", script}, "--boot-drive: a drive letter, not 1"},
      {{"--boot-drive", "CD", script}, "--boot-drive: a drive letter, not CD"},
      {{"--kernel", "msdos", script},
       "--kernel: msdos622, freedos or win98, not msdos"},
      {{"--attrib", "C:\\X.SYS", script},
       "--attrib: PATH=LETTERS (of R, H, S, A), not C:\\X.SYS"},
      {{"--attrib", "C:\\X.SYS=RX", script},
       "--attrib: PATH=LETTERS (of R, H, S, A), not C:\\X.SYS=RX"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    CliRun run = RunCli(c.args);
    EXPECT_EQ(run.status, 125);
    EXPECT_EQ(run.err, "k6emu: " + std::string(c.line) + "\n");
  }
}

// The options of the DOS a setup program meets: the kernel, the boot
// drive, the files' attributes (reported with --count), a write fault and
// the L2 cache.
TEST(CommandLine, DosOptions) {
  TempDir dir;
  WriteFile(dir / "config.sys", "");
  WriteFile(dir / "other.txt", "");
  // d loads AX, BX, CX and DX for INT 21h, and a quoted text is passed by its address in DX. The
  // file made by 3C00 gets handle 5, the first after DOS's five standard ones, so 4000 5 1 writes
  // one byte to it, and --write-fail 1 makes that write fail.
  CliRun run = RunCli(
      {"--drive-c", dir.path(), "--kernel", "freedos", "--boot-drive", "a",
       "--attrib", "C:\\CONFIG.SYS=shr", "--write-fail", "1", "--l2", "256",
       "--count", Fixture("script.com"),
       "d 3000 0 0;d 3305 0 0 0;d 3C00 0 0 'new.txt;d 4000 5 1 'x;c 80000006"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The report comes in the script's order: 30h, 3305h, the write that
  // fails, CPUID, the attributes.
  size_t at = 0;
  // AX=0A07 is version 7.10, with the minor number in AH, and BH=FD marks FreeDOS. DX=0001 is
  // drive A. 001D is DOS error 29, a write fault. The upper half of 01004220 is 0100h, the 256 KiB
  // of --l2. The letters shr come back as RHS.
  for (const char *part :
       {"AX=0A07 BX=FD00 CX=0000", "DX=0001", "CF=1 AX=001D",
        "C=00000000 00000000 01004220 00000000",
        "\nk6emu attrib C:\\CONFIG.SYS=RHS\nk6emu attrib C:\\NEW.TXT=A\n"}) {
    // Each search starts at the last hit, which enforces the order; after a miss at is npos, and
    // the later parts fail too.
    at = run.err.find(part, at);
    EXPECT_NE(at, std::string::npos) << part << " in " << run.err;
  }

  run = RunCli({"--drive-c", dir.path(), "--attrib", "C:\\NONE.SYS=R",
                Fixture("script.com")});
  EXPECT_EQ(run.status, 125);
  EXPECT_EQ(run.err, "k6emu: cannot give C:\\NONE.SYS its attributes "
                     "(Config::Attributes): DOS error 2\n");
}

// The console's, the files' and the trace's options reach the machine:
// each row of the option table sets what its case needs.
TEST(CommandLine, ConsoleFileAndTraceOptionsReachTheMachine) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char *found; // in stdout, or else in stderr
  };
  TempDir dir;
  WriteFile(dir / "answers.txt", "abc\r\nde");
  const std::string script = Fixture("script.com");
  const std::string console = Fixture("console.com");
  // The five standard handles use up --max-handles 5, so the create fails with error 4, too many
  // open files. With 3 bytes free, a write of 5 returns AX=3 and a clear carry, since DOS reports
  // a full disk as a short count and not as an error.
  const Case cases[] = {
      {{"--input-file", dir / "answers.txt", console, "n", "80"},
       0,
       "[abc\r\nde]<EOF>\r\n"},
      {{"--input", "abc", "--break-at", "1", console, "n", "80"},
       125,
       "Ctrl-Break at console read 1;"},
      {{"--max-handles", "5", script, "d", "3C00", "0", "0", "'x.txt"},
       0,
       "CF=1 AX=0004"},
      {{"--disk-free", "3", script, "d", "3C00", "0", "0", "'f.txt;d", "4000",
        "5", "5", "'hello"},
       0,
       "CF=0 AX=0003"},
      {{"--trace-timer", "--trace", script, "o1", "43", "B0"},
       0,
       "OUT   0x0043 8 0xB0\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args = {"--drive-c", dir.path()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CliRun run = RunCli(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    // script.com reports on stderr and console.com on stdout; joining the two lets one search
    // serve both.
    EXPECT_NE((run.out + run.err).find(c.found), std::string::npos)
        << run.out << run.err;
  }
}

// The options end at PROGRAM or at "--"; a value may follow "=".
TEST(CommandLine, OptionsEndAtTheProgram) {
  const std::string script = Fixture("script.com");
  // --trace comes after the program, so it is an argument for the script; the empty stderr shows
  // that no trace was printed.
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
  // A leading 0 means octal, so 017 is 15 and 09 is refused. The largest 64-bit value passes and
  // the next one is refused, not cut to fit.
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
  // The string is two characters long, a 1 and a NUL. A parser that stopped at the NUL would see a
  // good 1 and accept it.
  EXPECT_FALSE(k6emu::ParseNumber(std::string("1\0", 2), &value));
}

TEST(CommandLineText, TailEscapes) {
  struct Case {
    const char *text;
    bool ok;
    // This is a std::string because one case has a NUL inside, where a plain C string would end.
    std::string out;
  };
  // \x reads one or two digits, so \x414 is A and then 4. Before a character with no meaning of
  // its own, as in \q, the backslash is dropped; at the very end it is kept; and \x without a
  // digit fails.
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
