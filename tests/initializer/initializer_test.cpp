// These tests run zarmoini.com as shipped on the emulated machine.
#include <gtest/gtest.h>

#include "tests/support/dos_machine.h"

namespace zarmo_test {
namespace {

using Initializer = DosMachine;

TEST_F(Initializer, SwitchesTheBlockOnAndCreatesTheMarkerSilently) {
  for (bool markerBefore : {false, true}) {
    SCOPED_TRACE(markerBefore);
    if (markerBefore)
      PutMarker("left from the last boot");
    config_.Power = k6emu::PowerState();
    k6emu::Result r = Run("zarmoini.com", "");
    EXPECT_EQ(r.Outcome, k6emu::Outcome::Exited) << r.Message;
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Stdout, "");
    EXPECT_EQ(Trace(r.Trace), Trace({Wrmsr(kIoBase + 1)}));
    EXPECT_EQ(r.Power.Epmr, kIoBase + 1u);
    EXPECT_TRUE(MarkerThere());
    EXPECT_EQ(ReadFile(Marker()), "");
  }
}

// Afterwards the init-dependent tool works and reports the hardware's
// multiplier until it sets one.
TEST_F(Initializer, PreparesTheMachineForZarmow) {
  Run("zarmoini.com", "");
  EXPECT_EQ(Run("zarmow.exe", " =").Stdout,
            "No soft multipliers have been applied yet. Current multiplier is "
            "hardware set\r\n");
  Run("zarmow.exe", " 5.5");
  k6emu::Result r = Run("zarmow.exe", " =");
  EXPECT_EQ(r.Stdout, "Current (soft) multiplier setting is 5.5\r\n");
}

// In virtual-8086 mode it only reads the control port, which answers
// nothing while the block is off.
TEST_F(Initializer, GuardWritesNoRegisterButStillCreatesTheMarker) {
  struct Case {
    k6emu::Cpu cpu;
    int exitCode;
    const char *line;
    std::vector<k6emu::Access> trace;
  };
  k6emu::Cpu noCpuid, intel, v86;
  noCpuid.HasCpuid = false;
  intel.Vendor = "GenuineIntel";
  v86.Virtual86 = true;
  const Case cases[] = {
      {noCpuid, 1, "zarmoini: not a K6-2+/K6-III+\r\n", {}},
      {intel, 1, "zarmoini: not a K6-2+/K6-III+\r\n", {}},
      {v86,
       2,
       "zarmoini: V86 mode (EMM386/DOS box)\r\n",
       {In32(kControlPort, 0xFFFFFFFF)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    PutMarker("stale");
    config_.Cpu = c.cpu;
    k6emu::Result r = Run("zarmoini.com", "");
    EXPECT_EQ(r.Outcome, k6emu::Outcome::Exited) << r.Message;
    EXPECT_EQ(r.ExitCode, c.exitCode);
    EXPECT_EQ(r.Stdout, c.line);
    EXPECT_EQ(Trace(r.Trace), Trace(c.trace));
    EXPECT_EQ(ReadFile(Marker()), "");
  }
}

} // namespace
} // namespace zarmo_test
