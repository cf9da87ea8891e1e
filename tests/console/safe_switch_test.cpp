// These tests check the safe switch of zarmow.exe and zarmo.exe as shipped.
// With a bus master moving data, a transition started with interrupts on or
// the cache on or unflushed hangs the emulated machine, so the tools must
// guard it, and must leave CR0 and FLAGS as they found them.
#include <gtest/gtest.h>

#include "tests/support/dos_machine.h"

namespace zarmo_test {
namespace {

struct SwitchCase {
  const char *name;
  const char *program;
  const char *tail;
  bool v86, busMaster;
  k6emu::Outcome outcome;
  std::vector<k6emu::Access> trace;
};

const SwitchCase kSwitchCases[] = {
    {"zarmo_sets_guarded",
     "zarmo.exe",
     " 5.5",
     false,
     true,
     k6emu::Outcome::Exited,
     {Wrmsr(kIoBase + 1), Switch32(kControlPort, 0x126A), Wrmsr(kIoBase)}},
    {"zarmo_reports_with_the_block_on_only_inside_the_guard",
     "zarmo.exe",
     " =",
     false,
     true,
     k6emu::Outcome::Exited,
     {Wrmsr(kIoBase + 1), In32(kControlPort, 0x126A), Wrmsr(kIoBase)}},
    {"zarmow_sets_guarded",
     "zarmow.exe",
     " 5.5",
     false,
     true,
     k6emu::Outcome::Exited,
     {Switch32(kControlPort, 0x126A)}},
    {"zarmow_reports",
     "zarmow.exe",
     " =",
     false,
     true,
     k6emu::Outcome::Exited,
     {In32(kControlPort, 0x126A)}},
    // A DOS box traps CR0 writes and WBINVD: zarmow only turns interrupts
    // off there, and the cache is the system's to guard.
    {"zarmow_in_a_dos_box_turns_only_interrupts_off",
     "zarmow.exe",
     " 5.5",
     true,
     false,
     k6emu::Outcome::Exited,
     {Switch32(kControlPort, 0x126A, false)}},
    {"zarmow_in_a_dos_box_cannot_guard_the_cache",
     "zarmow.exe",
     " 5.5",
     true,
     true,
     k6emu::Outcome::Hang,
     {Switch32(kControlPort, 0x126A, false)}},
};

// gtest prints a case as the command line it runs.
void PrintTo(const SwitchCase &c, std::ostream *os) {
  *os << c.program << c.tail;
}

class SafeSwitch : public DosMachine,
                   public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SafeSwitch, Run) {
  const SwitchCase &c = GetParam();
  config_.Cpu.Virtual86 = c.v86;
  config_.BusMaster = c.busMaster;
  if (std::string(c.program) == "zarmow.exe")
    config_.Power = AfterInitializer();
  config_.Power.Bvc = 0x126A;
  config_.Power.BvcWritten = true;
  k6emu::Result r = Run(c.program, c.tail);
  ASSERT_EQ(int(r.Outcome), int(c.outcome)) << r.Message;
  EXPECT_EQ(Trace(r.Trace), Trace(c.trace));
  if (c.outcome != k6emu::Outcome::Exited)
    return;
  EXPECT_NE(r.Stdout.find("5.5\r\n"), std::string::npos) << r.Stdout;
  EXPECT_EQ(r.Cr0, k6emu::kEntryCr0) << "CR0 is not restored";
  const uint32_t kSystemFlags = 0x3700; // IOPL, DF, IF, TF
  EXPECT_EQ(r.Flags & kSystemFlags, k6emu::kEntryFlags & kSystemFlags)
      << "FLAGS are not restored";
}

INSTANTIATE_TEST_SUITE_P(Shipped, SafeSwitch, ::testing::ValuesIn(kSwitchCases),
                         [](const auto &info) { return info.param.name; });

// No interrupt handler may find zarmo's block switched on: interrupts stay
// off from the register write that switches it on to the one that switches
// it off, on both paths.
TEST_F(DosMachine, ZarmoKeepsInterruptsOffWhileTheBlockIsOn) {
  for (const char *tail : {" =", " 5.5"}) {
    k6emu::Result r = Run("zarmo.exe", tail);
    ASSERT_EQ(int(r.Outcome), int(k6emu::Outcome::Exited)) << r.Message;
    ASSERT_EQ(r.Trace.size(), 3u) << tail;
    for (const k6emu::Access &access : r.Trace)
      EXPECT_TRUE(access.InterruptsOff) << tail << ": " << Trace({access});
  }
}

} // namespace
} // namespace zarmo_test
