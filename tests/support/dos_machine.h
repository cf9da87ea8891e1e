// Each test gets a fresh emulated K6-2+ PC. Its drive C: is a temporary
// folder that holds copies of the shipped files, so no test touches
// build/dist.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "emu/machine.h"
#include "tests/support/shipped.h"
#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace zarmo_test {

namespace fs = std::filesystem;

// The power state the initializer leaves: block on at the shipped base.
inline k6emu::PowerState AfterInitializer() {
  k6emu::PowerState power;
  power.Epmr = kIoBase + 1;
  return power;
}

class DosMachine : public ::testing::Test {
protected:
  void SetUp() override { config_.DriveC = drive_.string(); }

  fs::path Marker() const { return drive_ / kMarkerName; }
  bool MarkerThere() const { return fs::exists(Marker()); }
  void PutMarker(const std::string &content = "") {
    WriteFile(Marker(), content);
  }

  // Copies a shipped file onto drive C: and returns its host path.
  fs::path Install(const std::string &name) {
    fs::path target = drive_ / name;
    fs::copy_file(DistFile(name), target, fs::copy_options::overwrite_existing);
    return target;
  }

  // Installs the copy of a shipped target that the Linux patch utility
  // writes for the typed base, under the target's own name, as the user
  // puts it in place.
  fs::path InstallPatched(const std::string &name, const std::string &typed) {
    TempDir folder;
    fs::copy_file(DistFile(name), folder.path() / name);
    ProgramRun run = RunProgram({DistFile("linux/zarmptch")},
                                "y\n" + typed + "\n", folder.path());
    EXPECT_EQ(run.status, 0) << "zarmptch answered y and " << typed;
    std::string output = name.substr(0, name.size() - 1) + "_";
    fs::path target = drive_ / name;
    fs::copy_file(folder.path() / output, target,
                  fs::copy_options::overwrite_existing);
    return target;
  }

  // Returns the host path of a file on drive C:, a shipped one installed
  // first.
  fs::path OnDrive(const std::string &name) {
    fs::path path = drive_ / name;
    return fs::exists(path) ? path : Install(name);
  }

  // Runs a program from drive C: and carries the power state and the
  // clocks over to the next run, as on one machine.
  k6emu::Result Run(const std::string &program, const std::string &tail) {
    return Carry(k6emu::Run(config_, OnDrive(program).string(), tail));
  }

  // Loads a driver from drive C: as a DEVICE= line with these arguments,
  // as a boot goes on from config.sys.
  k6emu::Result LoadDriver(const std::string &driver,
                           const std::string &arguments) {
    return Carry(
        k6emu::LoadDevice(config_, OnDrive(driver).string(), arguments));
  }

  k6emu::Result Carry(const k6emu::Result &result) {
    config_.Power = result.Power;
    config_.Time = result.Time;
    return result;
  }

  TempDir temp_;
  const fs::path drive_ = temp_.path();
  k6emu::Config config_;
};

// These build the entries a test expects in a trace: a plain 32-bit OUT
// here, a 32-bit IN and the WRMSR to the power-management register below.
inline k6emu::Access Out32(uint32_t port, uint32_t value) {
  return {k6emu::AccessKind::Out, port, 32, value};
}
// A control word's write as the DOS tools make it: a transition with
// interrupts off and, in real mode, the cache off and flushed.
inline k6emu::Access Switch32(uint32_t port, uint32_t value,
                              bool realMode = true) {
  k6emu::Access access = Out32(port, value);
  access.Transition = access.InterruptsOff = true;
  access.CacheOff = access.Flushed = realMode;
  return access;
}
// A read of the control port and the register write complete the set.
inline k6emu::Access In32(uint32_t port, uint32_t value) {
  return {k6emu::AccessKind::In, port, 32, value};
}
inline k6emu::Access Wrmsr(uint64_t value) {
  return {k6emu::AccessKind::Wrmsr, 0xC0000086, 64, value};
}

// Traces compare as their printed form, which also makes failures readable.
inline std::string Trace(const std::vector<k6emu::Access> &accesses) {
  return k6emu::FormatTrace(accesses);
}

} // namespace zarmo_test
