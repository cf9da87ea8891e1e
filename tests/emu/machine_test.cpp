// The run (emu/machine.cpp): how runs end, and the trace's text.
#include <gtest/gtest.h>

#include "tests/emu/emu_support.h"

namespace {

using namespace emu_test;

// Values are padded to the access width, two digits for 8 bits and sixteen for 64, while ports
// take four digits and MSR numbers eight. The OUT sets just the four basic fields, so its line
// ends after the value.
TEST(Trace, FormatsEachKind) {
  std::vector<k6emu::Access> trace = {
      {AccessKind::Wrmsr, 0xC0000086, 64, 0xFFF1},
      {AccessKind::Out, 0xFFF8, 32, 0x126A},
      {AccessKind::In, 0x80, 8, 0xFF},
      {AccessKind::In, 0x3F8, 16, 0x1234},
      {AccessKind::Rdmsr, 0x10, 64, 0x123456789ABCDEF0ull}};
  EXPECT_EQ(k6emu::FormatTrace(trace),
            "WRMSR 0xC0000086 64 0x000000000000FFF1\n"
            "OUT   0xFFF8 32 0x0000126A\n"
            "IN    0x0080 8 0xFF\n"
            "IN    0x03F8 16 0x1234\n"
            "RDMSR 0x00000010 64 0x123456789ABCDEF0\n");
}

// ------------------------------------------------ faults, limits, exits

struct EndCase {
  const char *name, *script;
  Outcome outcome;
  // Part of the expected message; an empty string is found in any message and so checks nothing.
  const char *message;
  int exitCode = 0;
};

class Ending : public ::testing::TestWithParam<EndCase> {};

TEST_P(Ending, Run) {
  const EndCase &c = GetParam();
  Config config;
  // Low enough to end the endless loop quickly, yet above what the other cases need, which the
  // instruction check below confirms.
  config.MaxInstructions = 20000;
  ScriptRun run = RunScript(config, c.script);
  // Names are compared instead of enumerators so that a failure prints readable text.
  ASSERT_EQ(OutcomeName(run.result.Outcome), OutcomeName(c.outcome))
      << run.result.Message;
  EXPECT_NE(run.result.Message.find(c.message), std::string::npos)
      << run.result.Message;
  if (c.outcome == Outcome::Exited) {
    EXPECT_EQ(run.result.ExitCode, c.exitCode);
  }
  if (c.outcome == Outcome::InstructionLimit) {
    // The limit is exact: the run stops after the 20,000th instruction, neither before nor after.
    EXPECT_EQ(run.result.Instructions, 20000u);
  } else {
    EXPECT_LT(run.result.Instructions, 20000u);
  }
}

// Script numbers are hexadecimal: "e 2A" exits with 42, and "d 5700 0 0" puts 57h in AH.
const EndCase kEndCases[] = {
    {"divide by zero", "z", Outcome::CpuFault, "#DE"},
    {"invalid opcode", "u", Outcome::CpuFault, "#UD"},
    {"32-bit address beyond the segment limit", "k", Outcome::CpuFault, "#GP"},
    {"endless loop", "l", Outcome::InstructionLimit, "instruction limit"},
    {"unsupported interrupt", "v", Outcome::Unsupported, "INT 10h"},
    {"unsupported INT 21h function", "d 5700 0 0", Outcome::Unsupported,
     "INT 21h AH=57h not supported"},
    {"unsupported IOCTL", "d 4401 0 0", Outcome::Unsupported, "AX=4401h"},
    {"exit code", "e 2A", Outcome::Exited, "", 42},
    {"INT 20h", "t", Outcome::Exited, "", 0},
};

// GoogleTest finds this overload by the argument's type and prints the script in place of the
// struct's raw bytes.
void PrintTo(const EndCase &c, std::ostream *os) { *os << c.script; }

INSTANTIATE_TEST_SUITE_P(Outcomes, Ending, ::testing::ValuesIn(kEndCases),
                         [](const auto &info) {
                           return Safe(info.param.name);
                         });

} // namespace
