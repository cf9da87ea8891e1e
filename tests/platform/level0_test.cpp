// These tests run the shipped DOS programs under a memory manager that is a
// VCPI server, on the emulated machine: each privileged step runs at level 0
// in protected mode, switched to and back, and the programs do and say
// exactly what they do in real mode. Where the way there is missing or
// refused, each falls back as under a manager without VCPI.
#include <gtest/gtest.h>

#include "tests/platform/level0_support.h"

namespace zarmo_test {
namespace {

struct Program {
  const char *name;
  const char *tail;
  bool afterInitializer; // the block is on, as zarmoini leaves it
};

void PrintTo(const Program &p, std::ostream *os) { *os << p.name << p.tail; }

const Program kPrograms[] = {
    {"zarmow.exe", " 5.5", true},     {"zarmow.exe", " 2", true},
    {"zarmo.exe", " 5.5", false},     {"zarmo.exe", " =", false},
    {"zarmoini.com", "", false},      {"zarmoini.sys", "", false},
    {"zarmoini.sys", " 0100", false},
};

class Level0 : public FreshRuns, public ::testing::WithParamInterface<Program> {
protected:
  k6emu::Result RunOn(k6emu::Config config) {
    config.Power =
        GetParam().afterInitializer ? AfterInitializer() : k6emu::PowerState();
    return RunFresh(config, GetParam().name, GetParam().tail);
  }
};

// A bus master is busy throughout: a transition without the whole bracket
// would hang the machine.
TEST_P(Level0, UnderVcpiDoesWhatItDoesInRealMode) {
  k6emu::Config real;
  real.BusMaster = true;
  k6emu::Result inReal = RunOn(real);
  ASSERT_EQ(inReal.VcpiTrips, 0u);
  bool markerInReal = MarkerThere();
  k6emu::Config vcpi = real;
  vcpi.Cpu.Virtual86 = vcpi.Vcpi = true;
  k6emu::Result underVcpi = RunOn(vcpi);
  EXPECT_EQ(MarkerThere(), markerInReal);

  ASSERT_EQ(int(underVcpi.Outcome), int(inReal.Outcome)) << underVcpi.Message;
  EXPECT_EQ(underVcpi.ExitCode, inReal.ExitCode);
  EXPECT_EQ(underVcpi.Stdout, inReal.Stdout);
  EXPECT_EQ(Values(underVcpi.Trace), Values(inReal.Trace));
  EXPECT_EQ(underVcpi.Power.Epmr, inReal.Power.Epmr);
  ExpectPrivilegedAtLevel0(underVcpi);
  if (!IsDriver(GetParam().name)) {
    EXPECT_EQ(underVcpi.Cr0, inReal.Cr0) << "CR0 is not restored";
    const uint32_t kSystemFlags = 0x3700; // IOPL, DF, IF, TF
    EXPECT_EQ(underVcpi.Flags & kSystemFlags, inReal.Flags & kSystemFlags)
        << "FLAGS are not restored";
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, Level0, ::testing::ValuesIn(kPrograms),
                         [](const auto &info) {
                           return TestName(std::string(info.param.name) +
                                           info.param.tail);
                         });

// Without a way to level 0, each program does what it does under a manager
// without VCPI: zarmow turns interrupts off only, zarmo refuses, zarmoini
// looks for a block that the driver switched on, the driver refuses.
struct Fallback {
  const char *name;
  k6emu::VcpiFailure failure;
  bool windows, noEms;
};

void PrintTo(const Fallback &f, std::ostream *os) { *os << f.name; }

const Fallback kFallbacks[] = {
    {"the_server_refuses_the_interface", k6emu::VcpiFailure::De01, false,
     false},
    {"the_server_refuses_the_switch", k6emu::VcpiFailure::De0c, false, false},
    {"a_Windows_DOS_box", k6emu::VcpiFailure::None, true, false},
    {"no_EMS_driver", k6emu::VcpiFailure::None, false, true},
};

class NoLevel0 : public FreshRuns,
                 public ::testing::WithParamInterface<Fallback> {
protected:
  // The same run under a manager that offers no VCPI at all.
  void ExpectAsWithoutVcpi(const std::string &program,
                           const std::string &tail) {
    SCOPED_TRACE(program + tail);
    const Fallback &f = GetParam();
    k6emu::Config base;
    base.Cpu.Virtual86 = true;
    base.Power =
        program == "zarmow.exe" ? AfterInitializer() : k6emu::PowerState();
    k6emu::Config test = base;
    test.Vcpi = !f.windows && !f.noEms;
    test.VcpiFail = f.failure;
    test.Windows = f.windows;
    test.NoEms = f.noEms;
    k6emu::Result without = RunFresh(base, program, tail);
    k6emu::Result r = RunFresh(test, program, tail);
    ASSERT_EQ(int(r.Outcome), int(without.Outcome)) << r.Message;
    EXPECT_EQ(r.ExitCode, without.ExitCode);
    EXPECT_EQ(r.Stdout, without.Stdout);
    EXPECT_EQ(Trace(r.Trace), Trace(without.Trace));
    EXPECT_EQ(r.VcpiTrips, 0u);
  }
};

TEST_P(NoLevel0, EveryProgramFallsBackAsWithoutVcpi) {
  ExpectAsWithoutVcpi("zarmow.exe", " 5.5");
  ExpectAsWithoutVcpi("zarmo.exe", " 5.5");
  ExpectAsWithoutVcpi("zarmo.exe", " =");
  ExpectAsWithoutVcpi("zarmoini.com", "");
  ExpectAsWithoutVcpi("zarmoini.sys", "");
}

INSTANTIATE_TEST_SUITE_P(Shipped, NoLevel0, ::testing::ValuesIn(kFallbacks),
                         [](const auto &info) { return info.param.name; });

// What the fallback is: the lines and exit codes a manager without VCPI
// gets, as users see them.
TEST_F(DosMachine, WithoutVcpiTheProgramsSayWhy) {
  config_.Cpu.Virtual86 = true;
  k6emu::Result zarmo = Run("zarmo.exe", " 5.5");
  EXPECT_EQ(zarmo.Stdout,
            "zarmo: memory manager or DOS box found; use zarmow.\r\n");
  EXPECT_EQ(zarmo.ExitCode, 2);
  EXPECT_TRUE(zarmo.Trace.empty()) << Trace(zarmo.Trace);
  k6emu::Result driver = LoadDriver("zarmoini.sys", "");
  EXPECT_EQ(driver.Stdout,
            "zarmoini: V86 mode; load it above EMM386 in CONFIG.SYS\r\n");
  EXPECT_TRUE(driver.Trace.empty()) << Trace(driver.Trace);
}

// The driver runs on DOS's stack at level 0 as well: its depth there comes
// on top of the deepest point of the way without the switch (the frame for
// the way back, pushed before DE0Ch), at least by the near call to the step.
TEST_F(DosMachine, DriverAtLevel0CountsItsDepthOnDosStack) {
  config_.Cpu.Virtual86 = config_.Vcpi = true;
  config_.VcpiFail = k6emu::VcpiFailure::De0c;
  k6emu::Result refused = LoadDriver("zarmoini.sys", "");
  ASSERT_EQ(refused.VcpiTrips, 0u);
  config_.VcpiFail = k6emu::VcpiFailure::None;
  config_.Power = k6emu::PowerState();
  k6emu::Result level0 = LoadDriver("zarmoini.sys", "");
  ASSERT_EQ(int(level0.Outcome), int(k6emu::Outcome::DeviceDone))
      << level0.Message;
  ASSERT_GE(level0.VcpiTrips, 1u);
  EXPECT_GE(level0.Device.StackUsed, refused.Device.StackUsed + 4u);
}

// Below the manager's line, where VCPI answers, the driver switches the
// block on for the boot that goes on from there.
TEST_F(DosMachine, DriverBelowAVcpiManagerMakesZarmowWork) {
  config_.Cpu.Virtual86 = config_.Vcpi = true;
  k6emu::Result driver = LoadDriver("zarmoini.sys", "");
  ASSERT_EQ(int(driver.Outcome), int(k6emu::Outcome::DeviceDone))
      << driver.Message;
  EXPECT_EQ(driver.Stdout, "zarmoini: I/O block on at FFF0\r\n");
  EXPECT_EQ(Run("zarmoini.com", "").ExitCode, 0);
  Run("zarmow.exe", " 5.5");
  EXPECT_EQ(Run("zarmow.exe", " =").Stdout,
            "Current (soft) multiplier setting is 5.5\r\n");
}

} // namespace
} // namespace zarmo_test
