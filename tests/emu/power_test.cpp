// The K6 power-management block (emu/power/power.cpp), seen through
// script.com's port and MSR accesses and the trace.
#include <gtest/gtest.h>

#include "tests/emu/emu_support.h"

namespace {

using namespace emu_test;

// A cleared EN bit in EPMR takes the block off the bus, so port FFF8 reads all ones at each width,
// just as port 80 does, which lies outside the block. The write of 126A is lost: the next read is
// still all ones and BvcWritten stays false. It is traced without IF, CD and flushed, which only a
// write that reaches BVC gets.
TEST(Power, BlockOffEveryPortReadsAllOnes) {
  ScriptRun run =
      RunScript({}, "i4 FFF8;i2 FFF8;i1 FFF8;o4 FFF8 126A;i4 FFF8;i1 80");
  ASSERT_EQ(run.result.Outcome, Outcome::Exited) << run.result.Message;
  EXPECT_EQ(run.lines, (Lines{"I=FFFFFFFF", "I=0000FFFF", "I=000000FF",
                              "I=FFFFFFFF", "I=000000FF"}));
  EXPECT_EQ(k6emu::FormatTrace(run.result.Trace), "IN    0xFFF8 32 0xFFFFFFFF\n"
                                                  "IN    0xFFF8 16 0xFFFF\n"
                                                  "IN    0xFFF8 8 0xFF\n"
                                                  "OUT   0xFFF8 32 0x0000126A\n"
                                                  "IN    0xFFF8 32 0xFFFFFFFF\n"
                                                  "IN    0x0080 8 0xFF\n");
  EXPECT_FALSE(run.result.Power.BvcWritten);
}

TEST(Power, EnabledBlockHasOnlyBvcAndOnlyForAligned32BitAccesses) {
  Config config;
  // Bits 5 to 7 are masked on the first read: 12EA without E0h is 120A. After the write of 126A
  // the same bits read back as written, 011b.
  config.Power.Bvc = 0x12EA; // IBF 111b, reading 0 until the first write
  ScriptRun run = RunScript(
      config, "w C0000086 0 FFF1;i4 FFF8;o4 FFF8 126A;i4 FFF8;i4 FFF0;"
              "i4 FFF4;i4 FFFC;o4 FFF0 5;i4 FFF0;i2 FFF8;i1 FFF8;i4 FFFA");
  ASSERT_EQ(run.result.Outcome, Outcome::Exited) << run.result.Message;
  // The other three dwords of the block, FFF0, FFF4 and FFFC, read 0 and ignore writes, so the 5
  // sent to FFF0 doesn't come back. A narrow read of BVC and the misaligned one at FFFA get all
  // ones instead, as if nothing answered there.
  EXPECT_EQ(run.lines, (Lines{"I=0000120A", "I=0000126A", "I=00000000",
                              "I=00000000", "I=00000000", "I=00000000",
                              "I=0000FFFF", "I=000000FF", "I=FFFFFFFF"}));
  EXPECT_EQ(k6emu::FormatTrace(run.result.Trace),
            "WRMSR 0xC0000086 64 0x000000000000FFF1\n"
            "IN    0xFFF8 32 0x0000120A\n"
            "OUT   0xFFF8 32 0x0000126A IF=1 CD=0 flushed=0\n"
            "IN    0xFFF8 32 0x0000126A\n"
            "IN    0xFFF0 32 0x00000000\n"
            "IN    0xFFF4 32 0x00000000\n"
            "IN    0xFFFC 32 0x00000000\n"
            "OUT   0xFFF0 32 0x00000005\n"
            "IN    0xFFF0 32 0x00000000\n"
            "IN    0xFFF8 16 0xFFFF\n"
            "IN    0xFFF8 8 0xFF\n"
            "IN    0xFFFA 32 0xFFFFFFFF\n");
  EXPECT_EQ(run.result.Power.Epmr, 0xFFF1u);
  EXPECT_EQ(run.result.Power.Bvc, 0x126Au);
  EXPECT_TRUE(run.result.Power.BvcWritten);
}

TEST(Power, ClearingEnKeepsTheContentsAndNarrowWritesMissBvc) {
  Config config;
  config.Power = {0xFFF1, 0x126A, true};
  // The 2-byte and 1-byte writes come while the block is on and miss because of their width. The
  // write of 1200 has the right width but comes while EN is clear. Only after EN is set again can
  // the last read show that none of the three changed 126A.
  ScriptRun run =
      RunScript(config, "o2 FFF8 1;o1 FFF8 2;w C0000086 0 FFF0;i4 FFF8;"
                        "o4 FFF8 1200;w C0000086 0 FFF1;i4 FFF8");
  ASSERT_EQ(run.result.Outcome, Outcome::Exited) << run.result.Message;
  EXPECT_EQ(run.lines, (Lines{"I=FFFFFFFF", "I=0000126A"}));
  EXPECT_EQ(run.result.Power.Bvc, 0x126Au);
}

TEST(Power, BlockFollowsTheBaseAndRdmsrReadsEpmr) {
  Config config;
  // Bit 0 is EN and the rest gives the base, so 0101 puts the block at 0100 and BVC 8 above it at
  // 0108. FFF8, where BVC sits when EPMR is FFF1, then reads all ones.
  config.Power.Epmr = 0x0101;
  ScriptRun run = RunScript(config, "i4 0108;i4 FFF8;r C0000086");
  ASSERT_EQ(run.result.Outcome, Outcome::Exited) << run.result.Message;
  EXPECT_EQ(run.lines,
            (Lines{"I=0000000A", "I=FFFFFFFF", "R=00000000:00000101"}));
  ASSERT_EQ(run.result.Trace.size(), 3u);
  EXPECT_EQ(run.result.Trace[2].Kind, AccessKind::Rdmsr);
  EXPECT_EQ(run.result.Trace[2].Value, 0x0101u);
}

TEST(Power, EndStateStartsTheNextRun) {
  ScriptRun first = RunScript({}, "w C0000086 0 FFF1;o4 FFF8 126A");
  ASSERT_EQ(first.result.Outcome, Outcome::Exited) << first.result.Message;
  Config config;
  // The second script has no WRMSR, so it can read 126A only if both the EN bit and BVC came over
  // from the first run's result.
  config.Power = first.result.Power;
  ScriptRun second = RunScript(config, "i4 FFF8");
  EXPECT_EQ(second.lines, (Lines{"I=0000126A"}));
}

// The guard of a transition under a busy bus master. Every script switches
// the block on first; "a" sets IF, "x" sets CR0.CD, "b" is WBINVD.
struct GuardCase {
  const char *name, *script;
  const char *outLine; // the OUT line of the trace
  const char *hang;    // part of the Hang message, or nullptr: exits
};

// The flush counts only if WBINVD ran while CD was set, and clearing CD voids it: "b;x 1" and "x
// 1;b;x 0;x 1" both end with flushed=0. The transition is judged by the stop-grant field from bit
// 12 up: 126A has 1 there and needs the guard, 026A has 0 and passes with interrupts and cache on.
// A write that starts no transition has no IF, CD and flushed in its trace line.
const GuardCase kGuardCases[] = {
    {"guarded", "a 0;x 1;b;o4 FFF8 126A;x 0;a 1",
     "OUT   0xFFF8 32 0x0000126A IF=0 CD=1 flushed=1", nullptr},
    {"unguarded", "o4 FFF8 126A",
     "OUT   0xFFF8 32 0x0000126A IF=1 CD=0 flushed=0", "interrupts on"},
    {"interrupts off only", "a 0;o4 FFF8 126A",
     "OUT   0xFFF8 32 0x0000126A IF=0 CD=0 flushed=0", "the cache on"},
    {"cache off and flushed, interrupts on", "x 1;b;o4 FFF8 126A",
     "OUT   0xFFF8 32 0x0000126A IF=1 CD=1 flushed=1", "interrupts on"},
    {"cache off but not flushed", "a 0;x 1;o4 FFF8 126A",
     "OUT   0xFFF8 32 0x0000126A IF=0 CD=1 flushed=0", "not flushed"},
    {"flushed before the cache went off", "a 0;b;x 1;o4 FFF8 126A",
     "OUT   0xFFF8 32 0x0000126A IF=0 CD=1 flushed=0", "not flushed"},
    {"cache on again after the flush", "a 0;x 1;b;x 0;x 1;o4 FFF8 126A",
     "OUT   0xFFF8 32 0x0000126A IF=0 CD=1 flushed=0", "not flushed"},
    {"no stop-grant time is no transition", "o4 FFF8 026A",
     "OUT   0xFFF8 32 0x0000026A", nullptr},
    {"a narrow write is no transition", "o2 FFF8 126A",
     "OUT   0xFFF8 16 0x126A", nullptr},
};

class Guard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(Guard, UnderABusyBusMaster) {
  const GuardCase &c = GetParam();
  Config config;
  config.BusMaster = true;
  // The WRMSR in front makes Trace[0], so the case's OUT is Trace[1]. A case script may therefore
  // hold just one port or MSR access, or the size check below fails.
  ScriptRun run =
      RunScript(config, std::string("w C0000086 0 FFF1;") + c.script);
  ASSERT_EQ(OutcomeName(run.result.Outcome), c.hang ? "Hang" : "Exited")
      << run.result.Message;
  if (c.hang) {
    EXPECT_NE(run.result.Message.find(c.hang), std::string::npos)
        << run.result.Message;
  }
  // The OUT must be in the trace even when the write hangs the machine, since the hanging cases
  // compare it too.
  ASSERT_EQ(run.result.Trace.size(), 2u);
  EXPECT_EQ(k6emu::FormatTrace({run.result.Trace[1]}),
            std::string(c.outLine) + "\n");
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GuardCase. Without it a failure would show the struct as raw bytes.
void PrintTo(const GuardCase &c, std::ostream *os) { *os << c.script; }

INSTANTIATE_TEST_SUITE_P(Transitions, Guard, ::testing::ValuesIn(kGuardCases),
                         [](const auto &info) {
                           // GoogleTest takes only letters, digits and underscores in these names
                           // and wants them unique, so two cases must differ in more than
                           // punctuation.
                           return Safe(info.param.name);
                         });

// The machine reports CR0 and FLAGS at the end, for the tests of the tools'
// restore: at entry CR0 holds ET alone and FLAGS 0202h.
TEST(Power, EndStateHasCr0AndFlags) {
  ScriptRun entry = RunScript({}, "");
  EXPECT_EQ(entry.result.Cr0, k6emu::kEntryCr0);
  EXPECT_TRUE(entry.result.Flags & 0x200);
  // The script ends without undoing its changes, so the result has to show the registers as the
  // program left them: CR0 with CD, bit 30, added and FLAGS with IF, bit 9, clear.
  ScriptRun changed = RunScript({}, "a 0;x 1");
  EXPECT_EQ(changed.result.Cr0, k6emu::kEntryCr0 | 0x40000000u);
  EXPECT_FALSE(changed.result.Flags & 0x200);
}

} // namespace
