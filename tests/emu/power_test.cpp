// The K6 power-management block (emu/power.cpp), seen through script.com's
// port and MSR accesses and the trace.
#include <gtest/gtest.h>

#include "tests/emu/emu_support.h"

namespace {

using namespace emu_test;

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
  config.Power.Bvc = 0x12EA; // IBF 111b, reading 0 until the first write
  ScriptRun run = RunScript(
      config, "w C0000086 0 FFF1;i4 FFF8;o4 FFF8 126A;i4 FFF8;i4 FFF0;"
              "i4 FFF4;i4 FFFC;o4 FFF0 5;i4 FFF0;i2 FFF8;i1 FFF8;i4 FFFA");
  ASSERT_EQ(run.result.Outcome, Outcome::Exited) << run.result.Message;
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
  ScriptRun run =
      RunScript(config, "o2 FFF8 1;o1 FFF8 2;w C0000086 0 FFF0;i4 FFF8;"
                        "o4 FFF8 1200;w C0000086 0 FFF1;i4 FFF8");
  ASSERT_EQ(run.result.Outcome, Outcome::Exited) << run.result.Message;
  EXPECT_EQ(run.lines, (Lines{"I=FFFFFFFF", "I=0000126A"}));
  EXPECT_EQ(run.result.Power.Bvc, 0x126Au);
}

TEST(Power, BlockFollowsTheBaseAndRdmsrReadsEpmr) {
  Config config;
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
  config.Power = first.result.Power;
  ScriptRun second = RunScript(config, "i4 FFF8");
  EXPECT_EQ(second.lines, (Lines{"I=0000126A"}));
}

} // namespace
