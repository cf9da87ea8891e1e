// The level-0 tests of the shipped programs share this: a fresh run per
// case, and what "at level 0" means in a trace.
#pragma once

#include <ctype.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/dos_machine.h"

namespace zarmo_test {

// A parameter's name for gtest: its letters and digits, '_' for the rest.
inline std::string TestName(std::string text) {
  for (char &c : text)
    if (!isalnum((unsigned char)c))
      c = '_';
  return text;
}

// A driver is loaded from config.sys rather than run, so the name decides
// how a case starts.
inline bool IsDriver(const std::string &name) {
  return name.find(".sys") != std::string::npos;
}

// Each run on a machine that config sets up, with no marker file: the
// program runs, or the driver loads as from config.sys.
class FreshRuns : public DosMachine {
protected:
  k6emu::Result RunFresh(const k6emu::Config &config, const std::string &name,
                         const std::string &tail) {
    config_ = config;
    config_.DriveC = drive_.string();
    std::error_code ignored;
    fs::remove(Marker(), ignored);
    return IsDriver(name) ? LoadDriver(name, tail) : Run(name, tail);
  }
};

// Prints the accesses without the mode, IF and guard of each, for the tests
// that compare only what was written where.
inline std::string Values(std::vector<k6emu::Access> trace) {
  for (k6emu::Access &access : trace)
    access = {access.Kind, access.Address, access.Width, access.Value};
  return Trace(trace);
}

// The output that two runs of one program in different modes or places
// must share: the status tool's Mode line names the mode, and its core
// clock is measured, so both are left out.
inline std::string Comparable(const std::string &output) {
  static const std::regex kMode("Mode: +[^\r]*\r\n");
  static const std::regex kFigure("[0-9]+\\.[0-9] MHz");
  return std::regex_replace(std::regex_replace(output, kMode, ""), kFigure,
                            "# MHz");
}

// The register's read and write and a control-port write that starts a
// transition are the accesses that need level 0, the write that starts a
// transition the guard too.
inline bool Privileged(const k6emu::Access &access) {
  return access.Kind == k6emu::AccessKind::Wrmsr ||
         access.Kind == k6emu::AccessKind::Rdmsr || access.Transition;
}

// A run went to protected mode, and made every WRMSR, RDMSR and
// transition there, at level 0 with interrupts off, each transition with the
// cache off and flushed.
inline void ExpectPrivilegedAtLevel0(const k6emu::Result &run) {
  EXPECT_GE(run.VcpiTrips, 1u) << "no switch to protected mode";
  for (const k6emu::Access &access : run.Trace) {
    if (!Privileged(access))
      continue;
    SCOPED_TRACE(Trace({access}));
    EXPECT_EQ(int(access.Mode), int(k6emu::CpuMode::Protected));
    EXPECT_EQ(access.Cpl, 0);
    EXPECT_TRUE(access.InterruptsOff);
    if (access.Transition) {
      EXPECT_TRUE(access.CacheOff && access.Flushed);
    }
  }
}

} // namespace zarmo_test
