// Loading a config.sys driver (emu/device_loader.cpp): the INIT request
// and its text as DOS builds them, and each rule of DOS that a driver can
// break, reported as a failure.
#include <gtest/gtest.h>

#include "tests/emu/emu_support.h"

namespace {

using namespace emu_test;

Result Load(const std::string &driver, const std::string &arguments,
            Config config = Config()) {
  static TempDir dir;
  config.DriveC = dir.path();
  return k6emu::LoadDevice(config, Fixture(driver), arguments);
}

TEST(DeviceLoading, InitGetsTheTextAndMemoryEndAndTheDriverIsDropped) {
  Result r = Load("driver.sys", " 0100  x");
  EXPECT_EQ(OutcomeName(r.Outcome), "DeviceDone") << r.Message;
  // The path, the arguments as given, CR; then the end of memory, A000:0000.
  EXPECT_EQ(r.Stdout, std::string("C:\\DRIVER.SYS 0100  x\r") +
                          std::string("\0\0\0\xA0", 4));
  EXPECT_EQ(r.Device.Status, 0x0100);
  EXPECT_EQ(r.Device.BreakAddress, uint32_t(r.Device.LoadSegment) << 16);
  EXPECT_EQ(r.Device.Resident, 0u);
  EXPECT_GT(r.Device.StackUsed, 40u); // two far calls and PUSHAD
  EXPECT_EQ(r.Power.Epmr, 0xFFF1u);
  EXPECT_EQ(r.Trace.size(), 1u);
}

TEST(DeviceLoading, BrokenRulesAreFailures) {
  struct Case {
    const char *driver;
    const char *why;
  };
  const Case cases[] = {
      {"driver-KEEPS.sys", "DOS keeps 256 bytes of it resident"},
      {"driver-NODONE.sys", "the done bit of the status (0x0000) is clear"},
      {"driver-CLOBBER.sys", "the interrupt routine changed ESI"},
      {"driver-FILE.sys", "INT 21h AH=3Ch during a driver's INIT"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.driver);
    Result r = Load(c.driver, "");
    EXPECT_EQ(OutcomeName(r.Outcome), "DeviceFailed");
    EXPECT_NE(r.Message.find(c.why), std::string::npos) << r.Message;
  }
}

TEST(DeviceLoading, ImagesTooShortOrMissingAreLoadErrors) {
  TempDir dir;
  WriteFile(dir / "short.sys", std::string(17, '\xFF'));
  Config config;
  config.DriveC = dir.path();
  for (const std::string &path : {dir / "short.sys", dir / "none.sys"}) {
    Result r = k6emu::LoadDevice(config, path, "");
    EXPECT_EQ(OutcomeName(r.Outcome), "LoadError") << path;
  }
}

// The command line: --device loads FILE with the rest as arguments, and a
// later run in virtual-8086 mode finds the block in the --state file.
TEST(DeviceLoading, CommandLineReportsAndKeepsThePowerState) {
  TempDir dir;
  std::string state = dir / "power";
  CliRun run = RunCli({"--drive-c", dir.path(), "--state", state, "--device",
                       Fixture("driver.sys") + " a"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, 16), "C:\\DRIVER.SYS a\r");
  EXPECT_NE(run.err.find("k6emu device: status 0x0100, break address "
                         "0800:0000 (loaded at 0800:0000), 0 bytes resident"),
            std::string::npos)
      << run.err;
  run = RunCli({"--drive-c", dir.path(), "--state", state, "--v86", "--trace",
                Fixture("script.com"), "i4", "FFF8"});
  EXPECT_NE(run.err.find("IN    0xFFF8 32 0x0000000A"), std::string::npos)
      << run.err;

  run = RunCli(
      {"--drive-c", dir.path(), "--device", Fixture("driver-KEEPS.sys")});
  EXPECT_EQ(run.status, 125);
  EXPECT_NE(run.err.find("k6emu: DOS keeps 256 bytes"), std::string::npos)
      << run.err;
}

} // namespace
