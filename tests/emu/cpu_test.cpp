// The emulated processor (emu/processor/): the instruction count, CPUID,
// the MSRs on K6 and other processors, and virtual-8086 mode.
#include <gtest/gtest.h>

#include <regex>

#include "tests/emu/emu_support.h"

namespace {

using namespace emu_test;

// Each REP iteration counts as one instruction, and one with no count as
// one; time follows the count, one core clock each.
TEST(Counting, CountsEachInstructionAndEachRepIteration) {
  Result result = RunFixture("count.com", "");
  ASSERT_EQ(OutcomeName(result.Outcome), "Exited") << result.Message;
  EXPECT_EQ(result.Instructions, 21u);
  // The TSC starts at kTscAtReset, so only the difference gives the clocks spent, one for each of
  // the 21 instructions.
  EXPECT_EQ(result.Time.Tsc - k6emu::kTscAtReset, 21u);
}

// -------------------------------------------------------------------- CPU

struct CpuCase {
  const char *name;
  k6emu::Cpu cpu;
  const char *script;
  // A script that faults must still print what its earlier commands found: in the V86 case s;m;w
  // the first two give S=0011 and M=0011 before w faults.
  Lines lines;
  Outcome outcome;
  const char *message = ""; // a regular expression found in the message
};

class Processor : public ::testing::TestWithParam<CpuCase> {};

TEST_P(Processor, Run) {
  const CpuCase &c = GetParam();
  Config config;
  config.Cpu = c.cpu;
  ScriptRun run = RunScript(config, c.script);
  EXPECT_EQ(OutcomeName(run.result.Outcome), OutcomeName(c.outcome))
      << run.result.Message;
  EXPECT_EQ(run.lines, c.lines);
  // An empty pattern matches any message, so a case that gives none is checked only by its lines
  // and outcome.
  EXPECT_TRUE(std::regex_search(run.result.Message, std::regex(c.message)))
      << run.result.Message;
  if (c.outcome == Outcome::CpuFault) {
    // The whole trace is searched, so a faulting script may hold no WRMSR that succeeds: a good
    // one ahead of the fault would fail this check.
    for (const k6emu::Access &access : run.result.Trace)
      EXPECT_NE(access.Kind, AccessKind::Wrmsr) << "a faulting WRMSR wrote";
    EXPECT_TRUE(std::regex_search(run.result.Message,
                                  std::regex("at [0-9A-F]{4}:[0-9A-F]{4}")));
  }
}

// Fields without a parameter, such as L2Kib, keep their defaults. With cpuid false a script cannot
// read the vendor, so those cases pass an empty one.
k6emu::Cpu MakeCpu(const char *vendor, int family, int model, int stepping = 0,
                   bool cpuid = true, bool v86 = false) {
  k6emu::Cpu cpu;
  cpu.Vendor = vendor;
  cpu.Family = uint8_t(family);
  cpu.Model = uint8_t(model);
  cpu.Stepping = uint8_t(stepping);
  cpu.HasCpuid = cpuid;
  cpu.Virtual86 = v86;
  return cpu;
}

// A size of 0 differs from leaving L2Kib at its default: with 0 the extended leaves exist and
// 80000006 reads zeros, while by default 80000000 itself reads zeros.
k6emu::Cpu WithL2(int kib) {
  k6emu::Cpu cpu;
  cpu.L2Kib = kib;
  return cpu;
}

// Is386 alone is enough: the other fields keep their defaults, and CPUID is #UD all the same.
k6emu::Cpu Make386() {
  k6emu::Cpu cpu;
  cpu.Is386 = true;
  return cpu;
}

// A C= line gives EAX, EBX, ECX and EDX. In leaf 1, 000005D0 is family 5, model 13 (D), stepping
// 0. In leaf 80000006 the upper half of ECX is the L2 size in KiB, so 00804220 has 0080h, 128. In
// S= and M= bit 0 is PE: 0010 in real mode, 0011 in virtual-8086 mode. A missing instruction gives
// #UD; model 8 has RDMSR but not this register, which gives #GP.
const CpuCase kCpuCases[] = {
    {"K6-2+ by default",
     k6emu::Cpu{},
     "f;c 0;c 1;s;w C0000086 0 FFF0",
     {"F=1", "C=00000001 68747541 444D4163 69746E65",
      "C=000005D0 00000000 00000000 008021BF", "S=0010"},
     Outcome::Exited},
    {"no extended leaves by default",
     k6emu::Cpu{},
     "c 80000000;c 80000006",
     {"C=00000000 00000000 00000000 00000000",
      "C=00000000 00000000 00000000 00000000"},
     Outcome::Exited},
    {"K6-2+: 128 KiB of L2 in 8000_0006h",
     WithL2(128),
     "c 80000000;c 80000001;c 80000006;c 80000007",
     {"C=80000006 68747541 444D4163 69746E65",
      "C=00000000 00000000 00000000 00000000",
      "C=00000000 00000000 00804220 00000000",
      "C=00000000 00000000 00000000 00000000"},
     Outcome::Exited},
    {"K6-III+: 256 KiB of L2",
     WithL2(256),
     "c 80000006",
     {"C=00000000 00000000 01004220 00000000"},
     Outcome::Exited},
    {"no L2: the leaf is there and reads zeros",
     WithL2(0),
     "c 80000000;c 80000006",
     {"C=80000006 68747541 444D4163 69746E65",
      "C=00000000 00000000 00000000 00000000"},
     Outcome::Exited},
    {"K6-III+ model 12 may write EPMR",
     MakeCpu("AuthenticAMD", 5, 12, 1),
     "c 1;w C0000086 0 FFF1",
     {"C=000005C1 00000000 00000000 008021BF"},
     Outcome::Exited},
    {"Intel: WRMSR to EPMR faults",
     MakeCpu("GenuineIntel", 6, 8, 3),
     "c 0;c 1;w C0000086 0 FFF1",
     {"C=00000001 756E6547 6C65746E 49656E69",
      "C=00000683 00000000 00000000 008021BF"},
     Outcome::CpuFault,
     "#GP"},
    {"K6-2 (model 8) has no EPMR",
     MakeCpu("AuthenticAMD", 5, 8),
     "r C0000086",
     {},
     Outcome::CpuFault,
     "#GP"},
    {"no CPUID: the ID flag is stuck and CPUID is #UD",
     MakeCpu("", 4, 0, 0, false),
     "f;c 0",
     {"F=0"},
     Outcome::CpuFault,
     "#UD"},
    {"no CPUID: a 486 still toggles AC",
     MakeCpu("", 4, 0, 0, false),
     "f;p",
     {"F=0", "P=1"},
     Outcome::Exited},
    {"386: ID and AC are stuck, and CPUID is #UD",
     Make386(),
     "f;p;c 0",
     {"F=0", "P=0"},
     Outcome::CpuFault,
     "^CPU fault #UD \\(invalid opcode\\) at [0-9A-F:]{9}: CPUID on a 386$"},
    {"386: WBINVD is #UD",
     Make386(),
     "b",
     {},
     Outcome::CpuFault,
     "#UD .*: WBINVD on a 386$"},
    {"386: RDTSC is #UD",
     Make386(),
     "q",
     {},
     Outcome::CpuFault,
     "#UD .*: RDTSC on a 386$"},
    {"386: RDMSR is #UD, not #GP",
     Make386(),
     "r C0000086",
     {},
     Outcome::CpuFault,
     "#UD .*: RDMSR on a 386$"},
    {"386: WRMSR is #UD, not #GP",
     Make386(),
     "w C0000086 0 FFF1",
     {},
     Outcome::CpuFault,
     "#UD .*: WRMSR on a 386$"},
    {"386: a MOV to CR0 that clears CD runs",
     Make386(),
     "x 0",
     {},
     Outcome::Exited},
    {"386: a MOV to CR0 that sets CD is #GP",
     Make386(),
     "x 1",
     {},
     Outcome::CpuFault,
     "^CPU fault #GP \\(general protection\\) at [0-9A-F:]{9}: MOV to CR0 "
     "sets CD or NW on a 386"},
    {"no CPUID: RDTSC is #UD too",
     MakeCpu("", 4, 0, 0, false),
     "q",
     {},
     Outcome::CpuFault,
     "#UD \\(invalid opcode\\) at 0800:"},
    {"V86: SMSW shows PE and WRMSR traps",
     MakeCpu("AuthenticAMD", 5, 13, 0, true, true),
     "s;m;w C0000086 0 FFF1",
     {"S=0011", "M=0011"},
     Outcome::CpuFault,
     "#GP"},
    {"V86: SMSW to memory through a segment override shows PE",
     MakeCpu("AuthenticAMD", 5, 13, 0, true, true),
     "M",
     {"M=0011"},
     Outcome::Exited},
    {"V86: RDMSR traps",
     MakeCpu("AuthenticAMD", 5, 13, 0, true, true),
     "r C0000086",
     {},
     Outcome::CpuFault,
     "virtual-8086"},
    {"V86: CR0 writes trap",
     MakeCpu("AuthenticAMD", 5, 13, 0, true, true),
     "x 1",
     {},
     Outcome::CpuFault,
     "privileged"},
    {"V86: WBINVD traps",
     MakeCpu("AuthenticAMD", 5, 13, 0, true, true),
     "b",
     {},
     Outcome::CpuFault,
     "privileged"},
    {"real mode: SMSW shows PE clear",
     k6emu::Cpu{},
     "s;m",
     {"S=0010", "M=0010"},
     Outcome::Exited},
};

// GoogleTest finds this overload through the argument's type, so it must stay in the namespace of
// CpuCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const CpuCase &c, std::ostream *os) { *os << c.script; }

INSTANTIATE_TEST_SUITE_P(Cpuid, Processor, ::testing::ValuesIn(kCpuCases),
                         [](const auto &info) {
                           // The case names hold spaces, colons and commas, which GoogleTest does
                           // not allow in a test name. The results must also differ from each
                           // other, or the suite is rejected.
                           return Safe(info.param.name);
                         });

} // namespace
