// The level-0 tests of the shipped programs share this: a fresh run per
// case, and what "at level 0" means in a trace.
#pragma once

#include <ctype.h>

#include <gtest/gtest.h>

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

// The register write and a control-port write that starts a transition are
// the accesses that need level 0 and the guard.
inline bool Privileged(const k6emu::Access &access) {
  return access.Kind == k6emu::AccessKind::Wrmsr || access.Transition;
}

// A run went to protected mode, and made every WRMSR and every transition
// there, at level 0 with interrupts off, each transition with the cache
// off and flushed.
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
