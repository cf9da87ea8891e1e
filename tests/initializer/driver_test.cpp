// These tests load zarmoini.sys as shipped from config.sys on the emulated
// machine, and follow the boot that goes on from there under a memory
// manager.
#include <gtest/gtest.h>

#include "tests/support/dos_machine.h"
#include "zarmo/shipped.h"

namespace zarmo_test {
namespace {

using Driver = DosMachine;

// Every INIT keeps no memory, brings every register back and sets the
// done bit: LoadDevice reports anything else as DeviceFailed.
void ExpectDroppedCleanly(const k6emu::Result &r) {
  EXPECT_EQ(r.Outcome, k6emu::Outcome::DeviceDone) << r.Message;
  EXPECT_EQ(r.Device.Status, 0x0100);
  EXPECT_EQ(r.Device.BreakAddress, uint32_t(r.Device.LoadSegment) << 16);
  EXPECT_EQ(r.Device.Units, 0);
}

// Each kernel hands the DEVICE= text over in its own form; the driver must
// read every one alike.
const struct {
  k6emu::DeviceForm form;
  const char *name;
} kForms[] = {{k6emu::DeviceForm::MsDos, "msdos"},
              {k6emu::DeviceForm::MsDosBare, "msdos-bare"},
              {k6emu::DeviceForm::FreeDos, "freedos"}};

// The reader takes at most 31 characters.
const std::string kLongest = " " + std::string(27, '0') + "0100";

TEST_F(Driver, SwitchesTheBlockOnAtTheBaseItIsGiven) {
  struct Case {
    std::string arguments;
    uint64_t epmr;
    const char *line;
  };
  const char *at0100 = "zarmoini: I/O block on at 0100\r\n";
  const Case cases[] = {
      {"", kIoBase + 1, "zarmoini: I/O block on at FFF0\r\n"},
      {" 0100", 0x0101, at0100},
      {" 0x0100", 0x0101, at0100},
      {" $0100", 0x0101, at0100},
      {" 0100h", 0x0101, at0100},
      {" 0x0100h", 0x0101, at0100},
      {"\t0100 ", 0x0101, at0100},
      {" \t 0100\t \t", 0x0101, at0100},
      {" 000000100", 0x0101, at0100},
      {kLongest, 0x0101, at0100},
      {" fff0", 0xFFF1, "zarmoini: I/O block on at FFF0\r\n"},
  };
  for (const auto &f : kForms)
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(f.name) + " '" + c.arguments + "'");
      config_.DeviceForm = f.form;
      config_.Power = k6emu::PowerState();
      k6emu::Result r = LoadDriver("zarmoini.sys", c.arguments);
      ExpectDroppedCleanly(r);
      EXPECT_EQ(r.Stdout, c.line);
      EXPECT_EQ(Trace(r.Trace), Trace({Wrmsr(c.epmr)}));
      EXPECT_EQ(r.Power.Epmr, c.epmr);
      EXPECT_FALSE(MarkerThere());
    }
}

TEST_F(Driver, RefusesWithOneLineAndWritesNothing) {
  struct Case {
    std::string arguments;
    k6emu::Cpu cpu;
    const char *line;
  };
  k6emu::Cpu k6, noCpuid, intel, v86;
  noCpuid.HasCpuid = false;
  intel.Vendor = "GenuineIntel";
  v86.Virtual86 = true;
  const char *bad = "zarmoini: bad base; nothing switched on\r\n";
  const Case cases[] = {
      // The system board owns the ports below 0100h, so those bases fail.
      {" 0", k6, bad},
      {" h", k6, bad},
      {" $", k6, bad},
      {" 0x", k6, bad},
      {" 00F0", k6, bad},
      {" e0", k6, bad},
      // A base that is no multiple of 16, is beyond FFFF, is no number, is
      // two words or is too long fails too.
      {" 123", k6, bad},
      {" FFFF", k6, bad},
      {" 10000", k6, bad},
      {" xyz", k6, bad},
      {" 0100 0200", k6, bad},
      {" 0" + kLongest.substr(1), k6, bad},
      {" 0000000000000000000000000000FFF0", k6, bad},
      {"", noCpuid, "zarmoini: not a K6-2+/K6-III+\r\n"},
      {" 0100", intel, "zarmoini: not a K6-2+/K6-III+\r\n"},
      {"", v86, "zarmoini: V86 mode; load it above EMM386 in CONFIG.SYS\r\n"},
  };
  for (const auto &f : kForms)
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(f.name) + " '" + c.arguments + "'");
      SCOPED_TRACE(c.line);
      config_.DeviceForm = f.form;
      config_.Cpu = c.cpu;
      config_.Power = k6emu::PowerState();
      k6emu::Result r = LoadDriver("zarmoini.sys", c.arguments);
      ExpectDroppedCleanly(r);
      EXPECT_EQ(r.Stdout, c.line);
      EXPECT_TRUE(r.Trace.empty()) << Trace(r.Trace);
      EXPECT_EQ(r.Power.Epmr, 0u);
    }
}

// "/?" anywhere on the DEVICE= line shows the usage, switches nothing on
// and keeps no memory, whatever else the line holds.
TEST_F(Driver, ShowsItsUsageForSlashQuestionAlone) {
  for (const auto &f : kForms)
    for (const char *arguments :
         {" /?", " 0100 /?", " /?0100", " x/?", " /? /?"}) {
      SCOPED_TRACE(std::string(f.name) + " '" + arguments + "'");
      config_.DeviceForm = f.form;
      config_.Power = k6emu::PowerState();
      k6emu::Result r = LoadDriver("zarmoini.sys", arguments);
      ExpectDroppedCleanly(r);
      EXPECT_EQ(r.Stdout, "zarmoini: usage: DEVICE=ZARMOINI.SYS [base]\r\n");
      EXPECT_TRUE(r.Trace.empty()) << Trace(r.Trace);
      EXPECT_EQ(r.Power.Epmr, 0u);
    }
}

// The end address DOS passes is the driver's memory, and it may end right
// past the image: with no room for the variables there, not even for the
// argument's copy, the driver writes nothing more. Wherever the end lies
// beyond them, the argument is read as given.
TEST_F(Driver, ReadsItsArgumentInTheMemoryItIsGivenOnly) {
  uint16_t load = LoadDriver("zarmoini.sys", " 0100").Device.LoadSegment;
  uint16_t image = (ReadFile(DistFile("zarmoini.sys")).size() + 15) / 16;
  struct Case {
    uint16_t paragraphs; // from the load segment to the end address
    std::string arguments;
    uint64_t epmr;
    const char *line;
  };
  const char *noRoom = "zarmoini: VCPI: too little memory\r\n";
  const Case cases[] = {
      {image, " 0100", 0, noRoom},
      {image, kLongest, 0, noRoom},
      {uint16_t(image + 1), kLongest, 0, noRoom},
      // Paragraph counts that leave every low byte in the room check.
      {0x1025, " 0100", 0x0101, "zarmoini: I/O block on at 0100\r\n"},
      {0x1003, " 0100", 0x0101, "zarmoini: I/O block on at 0100\r\n"},
      {0x10FF, " 0100", 0x0101, "zarmoini: I/O block on at 0100\r\n"},
      {0x1230, " 0200", 0x0201, "zarmoini: I/O block on at 0200\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << std::hex << c.paragraphs << " '" << c.arguments << "'");
    config_.Fill = 0xA5;
    config_.DeviceEnd = uint32_t(load + c.paragraphs) << 16;
    config_.Power = k6emu::PowerState();
    k6emu::Result r = LoadDriver("zarmoini.sys", c.arguments);
    ExpectDroppedCleanly(r);
    EXPECT_EQ(r.Stdout, c.line);
    EXPECT_EQ(r.Power.Epmr, c.epmr);
    EXPECT_EQ(r.Trace.size(), c.epmr ? 1u : 0u) << Trace(r.Trace);
  }
}

// config.sys loads the driver, then EMM386: autoexec.bat and everything
// after it run in virtual-8086 mode.
TEST_F(Driver, BootWithEmm386MakesZarmowWork) {
  ExpectDroppedCleanly(LoadDriver("zarmoini.sys", ""));
  config_.Cpu.Virtual86 = true;
  k6emu::Result r = Run("zarmoini.com", "");
  EXPECT_EQ(r.Outcome, k6emu::Outcome::Exited) << r.Message;
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Stdout, "");
  EXPECT_EQ(Trace(r.Trace), Trace({In32(kControlPort, 0x0000000A)}));
  EXPECT_TRUE(MarkerThere());

  EXPECT_EQ(Run("zarmow.exe", " =").Stdout,
            "No soft multipliers have been applied yet. Current multiplier is "
            "hardware set\r\n");
  r = Run("zarmow.exe", " 5.5");
  EXPECT_EQ(r.Stdout, "Clock multiplier is now 5.5\r\n");
  EXPECT_EQ(Trace(r.Trace), Trace({Switch32(kControlPort, 0x126A, false)}));
  EXPECT_FALSE(MarkerThere());
  EXPECT_EQ(Run("zarmow.exe", " =").Stdout,
            "Current (soft) multiplier setting is 5.5\r\n");
}

// Without the driver, or with it at a base that zarmoini.com does not
// carry, the block is not where zarmoini.com looks: it refuses as it
// always has, and the mismatch is not hidden.
TEST_F(Driver, BootWithoutItOrAtAnotherBaseRefuses) {
  for (const char *arguments : {(const char *)nullptr, " 0100"}) {
    SCOPED_TRACE(arguments ? arguments : "no driver");
    config_.Cpu.Virtual86 = false;
    config_.Power = k6emu::PowerState();
    if (arguments)
      ExpectDroppedCleanly(LoadDriver("zarmoini.sys", arguments));
    config_.Cpu.Virtual86 = true;
    k6emu::Result r = Run("zarmoini.com", "");
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Stdout, "zarmoini: V86 mode (EMM386/DOS box)\r\n");
    EXPECT_EQ(Trace(r.Trace), Trace({In32(kControlPort, 0xFFFFFFFF)}));
    EXPECT_TRUE(MarkerThere());
  }
}

// The driver and a zarmoini.com patched to the same base (its word holds
// base + 1, as zarmptch writes it) agree.
TEST_F(Driver, BootAtAMovedBaseWithAPatchedInitializer) {
  std::string com = ReadFile(Install("zarmoini.com"));
  com[ZARMOINI_BASE_WORD] = 0x01;
  com[ZARMOINI_BASE_WORD + 1] = 0x01;
  WriteFile(drive_ / "zarmoini.com", com);
  ExpectDroppedCleanly(LoadDriver("zarmoini.sys", " 0100"));
  config_.Cpu.Virtual86 = true;
  k6emu::Result r = Run("zarmoini.com", "");
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Stdout, "");
  EXPECT_EQ(Trace(r.Trace), Trace({In32(0x0108, 0x0000000A)}));
  EXPECT_TRUE(MarkerThere());
}

} // namespace
} // namespace zarmo_test
