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
// nothing while the block is off. A copy that zarmptch moved below 0100h
// would switch the block on over the system board's devices, or read one
// of them: it refuses before either. 0100 is the lowest base that works.
TEST_F(Initializer, GuardWritesNoRegisterButStillCreatesTheMarker) {
  struct Case {
    const char *typed; // the base zarmptch patched in; null: the shipped file
    k6emu::Cpu cpu;
    int exitCode;
    std::string line;
    std::vector<k6emu::Access> trace;
  };
  k6emu::Cpu k6, noCpuid, intel, v86;
  noCpuid.HasCpuid = false;
  intel.Vendor = "GenuineIntel";
  v86.Virtual86 = true;
  auto low = [](const char *base) {
    return std::string("zarmoini: I/O base ") + base +
           " is below 0100; nothing switched on\r\n";
  };
  const Case cases[] = {
      {nullptr, noCpuid, 1, "zarmoini: not a K6-2+/K6-III+\r\n", {}},
      {nullptr, intel, 1, "zarmoini: not a K6-2+/K6-III+\r\n", {}},
      {nullptr,
       v86,
       2,
       "zarmoini: V86 mode (EMM386/DOS box)\r\n",
       {In32(kControlPort, 0xFFFFFFFF)}},
      {"0000", k6, 5, low("0000"), {}},
      {"0020", k6, 5, low("0020"), {}},
      {"00F0", k6, 5, low("00F0"), {}},
      {"0020", v86, 5, low("0020"), {}},
      {"00F0", v86, 5, low("00F0"), {}},
      {"00F0", intel, 5, low("00F0"), {}},
      {"0100", k6, 0, "", {Wrmsr(0x0101)}},
      {"0100",
       v86,
       2,
       "zarmoini: V86 mode (EMM386/DOS box)\r\n",
       {In32(0x0108, 0xFFFFFFFF)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.typed ? c.typed : "shipped") + " " + c.line);
    if (c.typed)
      InstallPatched("zarmoini.com", c.typed);
    PutMarker("stale");
    config_.Cpu = c.cpu;
    config_.Power = k6emu::PowerState();
    k6emu::Result r = Run("zarmoini.com", "");
    EXPECT_EQ(r.Outcome, k6emu::Outcome::Exited) << r.Message;
    EXPECT_EQ(r.ExitCode, c.exitCode);
    EXPECT_EQ(r.Stdout, c.line);
    EXPECT_EQ(Trace(r.Trace), Trace(c.trace));
    EXPECT_EQ(ReadFile(Marker()), "");
  }
}

// "/?" anywhere in the tail shows the usage and does nothing else: no
// register, no marker. A "/" or a "?" alone is no such request.
TEST_F(Initializer, ShowsItsUsageForSlashQuestionAlone) {
  const char kUsage[] =
      "zarmoini switches the K6-2+/K6-III+ power-management block on\r\n"
      "at boot. Usage: zarmoini, in autoexec.bat\r\n";
  struct Case {
    std::string tail;
    bool usage;
  };
  const Case cases[] = {
      {" /?", true},      {"/?", true},  {" x/?", true}, {" /?x", true},
      {" 0100 /?", true}, {" /", false}, {" ?", false},  {" ? /", false},
      {" /x?", false},    {"/", false},  {"", false},
  };
  for (const Case &c : cases)
    for (bool markerBefore : {false, true}) {
      SCOPED_TRACE("'" + c.tail + "'" + (markerBefore ? " marker" : ""));
      fs::remove(Marker());
      if (markerBefore)
        PutMarker("left from the last boot");
      config_.Power = k6emu::PowerState();
      k6emu::Result r = Run("zarmoini.com", c.tail);
      EXPECT_EQ(r.Outcome, k6emu::Outcome::Exited) << r.Message;
      EXPECT_EQ(r.ExitCode, 0);
      if (c.usage) {
        EXPECT_EQ(r.Stdout, kUsage);
        EXPECT_TRUE(r.Trace.empty()) << Trace(r.Trace);
        EXPECT_EQ(MarkerThere(), markerBefore);
        if (markerBefore) {
          EXPECT_EQ(ReadFile(Marker()), "left from the last boot");
        }
      } else {
        EXPECT_EQ(r.Stdout, "");
        EXPECT_EQ(Trace(r.Trace), Trace({Wrmsr(kIoBase + 1)}));
        EXPECT_EQ(ReadFile(Marker()), "");
      }
    }
}

} // namespace
} // namespace zarmo_test
