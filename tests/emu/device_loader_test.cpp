// Loading a config.sys driver (emu/dos/device_loader.cpp): the INIT request
// and its text in each kernel's form, and each rule of DOS that a driver
// can break, reported as a failure.
#include <gtest/gtest.h>

#include "tests/emu/emu_support.h"

namespace {

using namespace emu_test;
using k6emu::DeviceForm;

// Loads a fixture with a temporary folder as C:. The folder is static, so the calls share it, and
// config is a copy, so setting DriveC here leaves the caller's alone. The fixture lies outside
// that folder, and the tests below see it named C:\DRIVER.SYS.
Result Load(const std::string &driver, const std::string &arguments,
            Config config = Config()) {
  static TempDir dir;
  config.DriveC = dir.path();
  return k6emu::LoadDevice(config, Fixture(driver), arguments);
}

TEST(DeviceLoading, TextIsBuiltInEachKernelsForm) {
  struct Case {
    DeviceForm form;
    const char *arguments;
    std::string text;
  };
  const std::string path = "C:\\Zarmo\\Drv.sys";
  // The two MS-DOS forms differ only without arguments, where the bare one ends in a space and LF
  // instead of CR LF. The FreeDOS form puts a space before CR LF, adds a NUL and turns everything
  // to upper case, which the mixed-case path and the z bring out.
  const Case cases[] = {
      {DeviceForm::MsDos, "", path + "\r\n"},
      {DeviceForm::MsDos, " 0x0100h\tz", path + " 0x0100h\tz\r\n"},
      {DeviceForm::MsDosBare, "", path + " \n"},
      {DeviceForm::MsDosBare, " 0x0100h\tz", path + " 0x0100h\tz\r\n"},
      {DeviceForm::FreeDos, "", std::string("C:\\ZARMO\\DRV.SYS \r\n") + '\0'},
      {DeviceForm::FreeDos, " 0x0100h\tz",
       std::string("C:\\ZARMO\\DRV.SYS 0X0100H\tZ \r\n") + '\0'},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << int(c.form) << " '" << c.arguments << "'");
    EXPECT_EQ(k6emu::DeviceText(c.form, path, c.arguments), c.text);
  }
}

// driver.sys prints its text up to the first LF or NUL, then the end of
// memory it may use (A000:0000), from the request it was given.
TEST(DeviceLoading, InitGetsTheTextAndMemoryEndAndTheDriverIsDropped) {
  struct Case {
    DeviceForm form;
    const char *arguments;
    const char *text;
  };
  const Case cases[] = {
      {DeviceForm::MsDos, " 0100  x", "C:\\DRIVER.SYS 0100  x\r\n"},
      {DeviceForm::MsDos, "", "C:\\DRIVER.SYS\r\n"},
      {DeviceForm::MsDosBare, "", "C:\\DRIVER.SYS \n"},
      {DeviceForm::FreeDos, " 0100  x", "C:\\DRIVER.SYS 0100  X \r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << int(c.form) << " '" << c.arguments << "'");
    Config config;
    config.DeviceForm = c.form;
    Result r = Load("driver.sys", c.arguments, config);
    EXPECT_EQ(OutcomeName(r.Outcome), "DeviceDone") << r.Message;
    // The last four bytes are the far pointer A000:0000 in memory order, offset first and low byte
    // first. The length 4 is given because the literal starts with NULs.
    EXPECT_EQ(r.Stdout, c.text + std::string("\0\0\0\xA0", 4));
    EXPECT_EQ(r.Device.Status, 0x0100);
    // The break address is a segment in the upper half and an offset in the lower. Offset 0 at the
    // load segment means that nothing of the driver stays, hence the 0 resident bytes.
    EXPECT_EQ(r.Device.BreakAddress, uint32_t(r.Device.LoadSegment) << 16);
    EXPECT_EQ(r.Device.Resident, 0u);
    // A far call pushes 4 bytes and PUSHAD 32, so 2 * 4 + 32 = 40.
    EXPECT_GT(r.Device.StackUsed, 40u); // two far calls and PUSHAD
    EXPECT_EQ(r.Power.Epmr, 0xFFF1u);
    EXPECT_EQ(r.Trace.size(), 1u);
  }
}

TEST(DeviceLoading, BrokenRulesAreFailures) {
  struct Case {
    const char *driver;
    const char *why;
  };
  // Each fixture breaks one rule. In the last, AH=3Ch would create a file, which is not among the
  // few DOS functions a driver may call during INIT.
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
  // A driver's header takes 18 bytes: a 4-byte link, three 2-byte words and an 8-byte name. This
  // image is one byte short of it.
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
  // The file and its arguments form one value, as on a config.sys line.
  CliRun run = RunCli({"--drive-c", dir.path(), "--state", state, "--device",
                       Fixture("driver.sys") + " a"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, 17), "C:\\DRIVER.SYS a\r\n");
  EXPECT_NE(run.err.find("k6emu device: status 0x0100, break address "
                         "0800:0000 (loaded at 0800:0000), 0 bytes resident"),
            std::string::npos)
      << run.err;
  // WRMSR faults in virtual-8086 mode, so this run could not set EPMR itself; the port answers
  // because the state file kept what the driver wrote.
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

// A driver below C:'s folder is named by its DOS path there.
TEST(DeviceLoading, TextNamesTheDriversDosPath) {
  TempDir dir;
  mkdir((dir / "zarmo").c_str(), 0755);
  WriteFile(dir / "zarmo/Driver.sys", ReadFile(Fixture("driver.sys")));
  Config config;
  config.DriveC = dir.path();
  // The config has the default form, which leaves case alone in DeviceText, so the upper case seen
  // below comes from working out the DOS path.
  Result result = k6emu::LoadDevice(config, dir / "zarmo/Driver.sys", " a");
  EXPECT_EQ(OutcomeName(result.Outcome), "DeviceDone") << result.Message;
  EXPECT_EQ(result.Stdout.substr(0, 23), "C:\\ZARMO\\DRIVER.SYS a\r\n");
}

// --device-form picks the kernel; msdos is the default.
TEST(DeviceLoading, CommandLineChoosesTheForm) {
  TempDir dir;
  struct Case {
    std::vector<std::string> form;
    const char *text;
  };
  const Case cases[] = {
      {{}, "C:\\DRIVER.SYS\r\n"},
      {{"--device-form", "msdos"}, "C:\\DRIVER.SYS\r\n"},
      {{"--device-form=msdos-bare"}, "C:\\DRIVER.SYS \n"},
      {{"--device-form", "freedos"}, "C:\\DRIVER.SYS \r\n"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = c.form;
    args.insert(args.end(),
                {"--drive-c", dir.path(), "--device", Fixture("driver.sys")});
    CliRun run = RunCli(args);
    SCOPED_TRACE(c.form.empty() ? "default" : c.form.back());
    EXPECT_EQ(run.status, 0) << run.err;
    // The four bytes cut off are the memory end that driver.sys prints after its text.
    EXPECT_EQ(run.out.substr(0, run.out.size() - 4), c.text);
  }
  // The names of the forms are matched with their case, so MSDOS is refused although msdos is a
  // form.
  CliRun bad = RunCli({"--device-form", "MSDOS", "--drive-c", dir.path(),
                       "--device", Fixture("driver.sys")});
  EXPECT_EQ(bad.status, 125);
  EXPECT_EQ(bad.err,
            "k6emu: --device-form: msdos, msdos-bare or freedos, not MSDOS\n");
}

} // namespace
