// These tests run zarmow.exe and zarmo.exe as shipped on the emulated
// machine, because what the user sees is what the shipped files do.
#include <gtest/gtest.h>

#include "tests/support/dos_machine.h"
#include "tests/support/golden.h"

namespace zarmo_test {
namespace {

// Each variant's usage text is its scenario's golden output.
struct Variant {
  // The name also picks the file that Run starts, so it has to match the shipped file exactly.
  const char *program;
  const char *usage; // the scenario
  // True for the tool that switches the register block on and off itself. It decides both the
  // machine's starting state and the expected trace.
  bool standalone;
};

const Variant kVariants[] = {{"zarmow.exe", "zarmow.exe-usage", false},
                             {"zarmo.exe", "zarmo.exe-usage", true}};

// Returns the accesses of one port operation in the given variant.
std::vector<k6emu::Access> Bracketed(bool standalone, k6emu::Access access) {
  // The other tool relies on a block that is already on, so its trace is the bare access. The
  // standalone one writes the base with bit 0 set to switch the block on, then the plain base to
  // switch it off again.
  if (!standalone)
    return {access};
  return {Wrmsr(kIoBase + 1), access, Wrmsr(kIoBase)};
}

// Each TEST_P below runs once per variant, so an expectation that differs between the two programs
// has to go through GetParam().
class ConsoleTool : public DosMachine,
                    public ::testing::WithParamInterface<Variant> {
protected:
  void SetUp() override {
    DosMachine::SetUp();
    // Only the standalone tool starts on a machine whose block is still off; the other would find
    // nothing at the port without the initializer's state.
    if (!GetParam().standalone)
      config_.Power = AfterInitializer();
  }
  // Exit code 0 is required on every path these tests take, the usage text included. The checks
  // are EXPECT because gtest's ASSERT macros need a function returning void, so a failed run still
  // hands its result to the caller.
  k6emu::Result RunTool(const std::string &tail) {
    k6emu::Result r = Run(GetParam().program, tail);
    EXPECT_EQ(r.Outcome, k6emu::Outcome::Exited) << r.Message;
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Stderr, "");
    return r;
  }
};

INSTANTIATE_TEST_SUITE_P(Variants, ConsoleTool, ::testing::ValuesIn(kVariants),
                         [](const auto &info) {
                           // gtest allows only letters, digits and underscores in these names, so
                           // the program name with its dot cannot serve.
                           return std::string(info.param.standalone ? "zarmo"
                                                                    : "zarmow");
                         });

TEST_P(ConsoleTool, EverySpellingOfASettingAppliesIt) {
  struct Case {
    const char *tail;
    const char *label;
    uint16_t word;
  };
  // The words differ only in bits 7 to 5, the multiplier's code: 0x126A holds 3 there, which is
  // 5.5. Input counts to the nearest tenth, so 5.46 and 5.54 both give 5.5. Halves can go either
  // way: 3.45 rises to 3.5 while 2.05 falls to 2.0.
  const Case cases[] = {
      {" 2", "2.0", 0x128A},     {" 3", "3.0", 0x12AA},
      {" 3.5", "3.5", 0x12EA},   {" 4", "4.0", 0x124A},
      {" 4.5", "4.5", 0x120A},   {" 5", "5.0", 0x122A},
      {" 5.5", "5.5", 0x126A},   {" 6", "6.0", 0x12CA},
      {" 2.0", "2.0", 0x128A},   {" 5.0", "5.0", 0x122A},
      {" +6", "6.0", 0x12CA},    {" 06", "6.0", 0x12CA},
      {" 6.00", "6.0", 0x12CA},  {" 60e-1", "6.0", 0x12CA},
      {" 0.6E1", "6.0", 0x12CA}, {" .6e1", "6.0", 0x12CA},
      {" 6.", "6.0", 0x12CA},    {"\t6\t", "6.0", 0x12CA},
      {" 3.45", "3.5", 0x12EA},  {" 2.05", "2.0", 0x128A},
      {" 1.95", "2.0", 0x128A},  {" 2.04", "2.0", 0x128A},
      {" 5.46", "5.5", 0x126A},  {" 5.54", "5.5", 0x126A},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.tail);
    // A successful setting deletes the marker, so each pass needs a new one for the check that it
    // is gone to mean anything.
    PutMarker("boot");
    k6emu::Result r = RunTool(c.tail);
    EXPECT_EQ(r.Stdout,
              std::string("Clock multiplier is now ") + c.label + "\r\n");
    EXPECT_EQ(Trace(r.Trace), Trace(Bracketed(GetParam().standalone,
                                              Switch32(kControlPort, c.word))));
    EXPECT_FALSE(MarkerThere());
    // The core runs at the new multiplier after one stop grant, with the
    // timer and the speaker left alone.
    EXPECT_EQ(r.Time.Multiplier, std::stod(c.label));
    // 4096 periods of a 100 MHz clock are 40.96 microseconds. This is a lower bound, as the run
    // also includes the program's own instructions.
    EXPECT_GE(r.ElapsedSeconds, 4096 / 100e6);
    EXPECT_FALSE(r.Timer0Reprogrammed);
    EXPECT_FALSE(r.SpeakerOn);
  }
}

// With no marker to delete, the tool must still write the port and print the same line as usual.
TEST_P(ConsoleTool, SettingWithoutMarkerPrintsTheSame) {
  k6emu::Result r = RunTool(" 6");
  EXPECT_EQ(r.Stdout, "Clock multiplier is now 6.0\r\n");
  EXPECT_EQ(Trace(r.Trace), Trace(Bracketed(GetParam().standalone,
                                            Switch32(kControlPort, 0x12CA))));
}

TEST_P(ConsoleTool, AnythingElseGetsTheUsageTextAndTouchesNothing) {
  // Several rows sit just outside what the previous test accepts: 5.44 and 5.45 miss 5.5, and 2.06
  // misses 2.0. Others strain the number parser: 1e10 exceeds 32 bits, 1e39 exceeds single
  // precision, and the 120 nines come close to the longest tail DOS passes.
  const std::string cases[] = {
      "",
      " 5 5",
      " 6 x",
      " 2.5",
      " 0",
      " -6",
      " 6.5",
      " 7",
      " 1",
      " abc",
      " 6,0",
      " 6x",
      " \"6\"",
      " 6e",
      " 1e5",
      " 1e10",
      " 1e39",
      " 5.45",
      " 4.95",
      " 6.05",
      " 5.44",
      " 2.06",
      " ==",
      " =5",
      " 5=",
      " e5",
      " +",
      " 6..0",
      " 1e99999",
      " -1e39",
      std::string(" 6\x01x", 4),
      " " + std::string(120, '9'),
      // DOS's request for the usage text.
      " /?",
      "/?",
      " /? 5.5",
      " 5.5/?",
      " =/?",
      " = /?",
  };
  for (const std::string &tail : cases) {
    SCOPED_TRACE(tail);
    PutMarker("boot");
    k6emu::Result r = RunTool(tail);
    EXPECT_EQ(r.Stdout, GoldenOutput(GetParam().usage));
    EXPECT_TRUE(r.Trace.empty()) << Trace(r.Trace);
    // Comparing the contents also catches a marker that was emptied or created anew, which a test
    // for its presence would miss.
    EXPECT_EQ(ReadFile(Marker()), "boot");
  }
}

TEST_P(ConsoleTool, ReportWithMarkerLeavesThePortAlone) {
  // The marker stands for a machine on which nothing has been set since boot, so the tool answers
  // from it without reading the port. Both variants share one golden text here.
  for (const char *tail : {" =", "\t= ", "=\t"}) {
    PutMarker();
    k6emu::Result r = RunTool(tail);
    EXPECT_EQ(r.Stdout, GoldenOutput("zarmow.exe-report-after-boot"));
    EXPECT_TRUE(r.Trace.empty()) << Trace(r.Trace);
    EXPECT_TRUE(MarkerThere());
  }
}

TEST_P(ConsoleTool, ReportDecodesBitsSevenToFiveOfWhateverThePortHolds) {
  // Indexed by the three-bit code, which does not follow the order of the multipliers.
  const char *labels[] = {"4.5", "5.0", "4.0", "5.5",
                          "2.0", "3.0", "6.0", "3.5"};
  for (uint32_t code = 0; code < 8; ++code) {
    // The bits around the code are filled with noise to show that the tool masks them out. Code 3
    // gives 0xABCD007F, which must still read as 5.5.
    uint32_t bvc = 0xABCD001F | code << 5;
    config_.Power.Bvc = bvc;
    config_.Power.BvcWritten = true;
    // zarmow needs the block on before it starts; zarmo gets it off and has to switch it on for
    // the read.
    config_.Power.Epmr = GetParam().standalone ? 0 : kIoBase + 1;
    k6emu::Result r = RunTool(" =");
    EXPECT_EQ(r.Stdout, std::string("Current (soft) multiplier setting is ") +
                            labels[code] + "\r\n");
    EXPECT_EQ(Trace(r.Trace),
              Trace(Bracketed(GetParam().standalone, In32(kControlPort, bvc))));
  }
}

TEST_P(ConsoleTool, ReadOnlyMarkerCountsAsAbsent) {
  PutMarker();
  // The report then comes from the port, where code 0 on a machine with no setting written reads
  // as 4.5. Had the marker counted, the after-boot text would appear instead.
  fs::permissions(Marker(), fs::perms::owner_write, fs::perm_options::remove);
  k6emu::Result r = RunTool(" =");
  EXPECT_EQ(r.Stdout, "Current (soft) multiplier setting is 4.5\r\n");
  EXPECT_TRUE(MarkerThere());
}

// The first run has to delete the marker, or the second would print the after-boot text. For zarmo
// it also shows that the setting outlasts switching the block off and on again.
TEST_P(ConsoleTool, SetThenReportOnOneMachine) {
  PutMarker();
  RunTool(" 5.5");
  k6emu::Result r = RunTool(" =");
  EXPECT_EQ(r.Stdout, "Current (soft) multiplier setting is 5.5\r\n");
}

using OneMachine = DosMachine;

TEST_F(OneMachine, ZarmowAfterZarmoFindsTheBlockOffAndReadsAllOnes) {
  config_.Power = AfterInitializer();
  k6emu::Result set = Run("zarmo.exe", " 4");
  EXPECT_EQ(set.Stdout, "Clock multiplier is now 4.0\r\n");
  k6emu::Result report = Run("zarmow.exe", " =");
  // The 4.0 just set is out of reach because zarmo left the block off. All ones put 7 in bits 7 to
  // 5, and code 7 is 3.5.
  EXPECT_EQ(report.Stdout, "Current (soft) multiplier setting is 3.5\r\n");
  EXPECT_EQ(Trace(report.Trace), Trace({In32(kControlPort, 0xFFFFFFFF)}));
}

// The standalone build refuses where the register write would fault or
// trap, before any access, and says which tool to use.
TEST_F(OneMachine, ZarmoRefusesOnOtherProcessorsAndInVirtual86Mode) {
  struct Case {
    const char *name;
    k6emu::Cpu cpu;
    int exitCode;
    const char *line;
  };
  const char kNotK6[] =
      "zarmo: not a K6-2+ or K6-III+ processor; nothing changed.\r\n";
  // Each processor starts from the emulator's default, which zarmo accepts, and changes one field,
  // so a refusal can only come from that field. Model 12 is left out of the table because it must
  // be accepted; it runs after the loop.
  k6emu::Cpu noCpuid, intel, k6_2, k6_3p, k6_2pModel12, v86;
  noCpuid.HasCpuid = false;
  intel.Vendor = "GenuineIntel";
  k6_2.Model = 8;
  k6_3p.Family = 6;
  k6_2pModel12.Model = 12;
  v86.Virtual86 = true;
  const Case cases[] = {
      {"386/486", noCpuid, 1, kNotK6},
      {"Intel", intel, 1, kNotK6},
      {"K6-2", k6_2, 1, kNotK6},
      {"family 6", k6_3p, 1, kNotK6},
      {"V86", v86, 2,
       "zarmo: memory manager or DOS box found; use zarmow.\r\n"},
  };
  for (const Case &c : cases) {
    // Reporting is refused as well, since this build needs the register write even to read.
    for (const char *tail : {" 6", " ="}) {
      SCOPED_TRACE(std::string(c.name) + tail);
      config_.Cpu = c.cpu;
      k6emu::Result r = Run("zarmo.exe", tail);
      EXPECT_EQ(r.Outcome, k6emu::Outcome::Exited) << r.Message;
      EXPECT_EQ(r.ExitCode, c.exitCode);
      EXPECT_EQ(r.Stdout, c.line);
      EXPECT_TRUE(r.Trace.empty()) << Trace(r.Trace);
    }
  }
  config_.Cpu = k6_2pModel12;
  k6emu::Result r = Run("zarmo.exe", " 6");
  EXPECT_EQ(r.Stdout, "Clock multiplier is now 6.0\r\n");
}

// A copy that zarmptch moved below 0100h would write the system board's
// devices: setting and reading refuse before any access, with one line and
// error level 5, wherever the tool runs. The marker's report needs no
// access and stays; 0100 is the lowest base that works.
TEST_F(OneMachine, ZarmowRefusesABaseOnTheSystemBoard) {
  struct Case {
    const char *typed, *tail;
    bool marker;
    int exitCode;
    std::string line;
    std::vector<k6emu::Access> trace;
  };
  auto refusal = [](const char *base) {
    return std::string("zarmow: I/O base ") + base +
           " is below 0100; nothing changed.\r\n";
  };
  // The port lies 8 above the base, so base 0100 is reached at 0108. The last row reads 0x0A,
  // whose bits 7 to 5 are 0, hence 4.5.
  const Case cases[] = {
      {"0000", " 5.5", true, 5, refusal("0000"), {}},
      {"0020", " 5.5", true, 5, refusal("0020"), {}},
      {"00F0", " 5.5", false, 5, refusal("00F0"), {}},
      {"0000", " =", false, 5, refusal("0000"), {}},
      {"0020", " =", false, 5, refusal("0020"), {}},
      {"00F0", " =", false, 5, refusal("00F0"), {}},
      {"0020", " =", true, 0, GoldenOutput("zarmow.exe-report-after-boot"), {}},
      {"0100",
       " 5.5",
       false,
       0,
       "Clock multiplier is now 5.5\r\n",
       {Switch32(0x0108, 0x126A)}},
      {"0100",
       " =",
       false,
       0,
       "Current (soft) multiplier setting is 4.5\r\n",
       {In32(0x0108, 0x0000000A)}},
  };
  for (const Case &c : cases)
    for (bool virtual86 : {false, true}) {
      SCOPED_TRACE(std::string(c.typed) + c.tail + (c.marker ? " marker" : "") +
                   (virtual86 ? " V86" : ""));
      InstallPatched("zarmow.exe", c.typed);
      // A refusal leaves the marker in place, so one from an earlier pass would otherwise turn up
      // in a case that expects none.
      fs::remove(Marker());
      if (c.marker)
        PutMarker("boot");
      config_.Cpu.Virtual86 = virtual86;
      // Without this reset the 5.5 written by one row would still be in the port when the last row
      // expects 4.5. It has to come before the Epmr line, which it would wipe out.
      config_.Power = k6emu::PowerState();
      config_.Power.Epmr = 0x0101; // as a copy patched to 0100 leaves it
      k6emu::Result r = Run("zarmow.exe", c.tail);
      EXPECT_EQ(r.Outcome, k6emu::Outcome::Exited) << r.Message;
      EXPECT_EQ(r.ExitCode, c.exitCode);
      EXPECT_EQ(r.Stdout, c.line);
      // Without a way to level 0 the write is guarded by the interrupt
      // flag alone.
      std::vector<k6emu::Access> trace = c.trace;
      // The loop edits a copy, because the same row serves both modes. Accesses that start no
      // transition, such as reads, are compared unchanged.
      for (k6emu::Access &a : trace)
        if (virtual86 && a.Transition)
          a.CacheOff = a.Flushed = false;
      EXPECT_EQ(Trace(r.Trace), Trace(trace));
      EXPECT_EQ(MarkerThere(), c.marker) << "a refusal keeps the marker";
    }
}

// The init-dependent build only touches the port, which works anywhere.
TEST_F(OneMachine, ZarmowNeedsNoGuard) {
  config_.Cpu.Virtual86 = true;
  config_.Power = AfterInitializer();
  k6emu::Result r = Run("zarmow.exe", " 6");
  EXPECT_EQ(r.Stdout, "Clock multiplier is now 6.0\r\n");
  // The false drops the cache guard from the expected switch, as virtual-86 mode allows only
  // interrupts to be turned off. zarmo refuses in this same mode.
  EXPECT_EQ(Trace(r.Trace), Trace({Switch32(kControlPort, 0x12CA, false)}));
}

} // namespace
} // namespace zarmo_test
