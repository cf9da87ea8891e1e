// The emulated machine for zarmochk.exe: the three programs it reads
// beside it on drive C:, each run checked for what it must never do, and
// its output with the measured figures taken out.
#pragma once

#include <regex>
#include <string>

#include "tests/support/dos_machine.h"

namespace zarmo_test {

// The output with each measured figure replaced by "#", and the figures.
struct TCheckerOutput {
  std::string Text;
  double Core = 0, Bus = 0; // MHz; 0 where the line has none
};

inline TCheckerOutput Normalize(const std::string &output) {
  TCheckerOutput out;
  std::smatch m;
  static const std::regex kCore("(Core clock: +)([0-9]+\\.[0-9]) MHz");
  static const std::regex kBus("(, bus )([0-9]+\\.[0-9]) MHz");
  out.Text = output;
  if (std::regex_search(out.Text, m, kCore)) {
    out.Core = std::stod(m[2]);
    out.Text = std::regex_replace(out.Text, kCore, "$1# MHz");
  }
  if (std::regex_search(out.Text, m, kBus)) {
    out.Bus = std::stod(m[2]);
    out.Text = std::regex_replace(out.Text, kBus, "$1# MHz");
  }
  return out;
}

class CheckerMachine : public DosMachine {
protected:
  void SetUp() override {
    DosMachine::SetUp();
    for (const char *name : {"zarmoini.com", "zarmow.exe", "zarmowin.exe"})
      Install(name);
    config_.Power = AfterInitializer();
    PutMarker("boot");
  }

  // zarmochk, which writes nothing: no WRMSR, no OUT to any port the trace
  // shows (the block's among them), no port of the system board read, the
  // marker as it was, counter 0 not reprogrammed, the speaker never on,
  // interrupts never off for long.
  k6emu::Result Check(const std::string &tail = "") {
    bool marker = MarkerThere();
    bool file = fs::is_regular_file(Marker());
    std::string before = file ? ReadFile(Marker()) : "";
    k6emu::Result r = Run("zarmochk.exe", tail);
    EXPECT_EQ(r.Outcome, k6emu::Outcome::Exited) << r.Message;
    EXPECT_EQ(r.Stderr, "");
    for (const k6emu::Access &access : r.Trace) {
      EXPECT_TRUE(access.Kind == k6emu::AccessKind::In ||
                  access.Kind == k6emu::AccessKind::Rdmsr)
          << Trace({access});
      if (access.Kind == k6emu::AccessKind::In && !config_.TraceTimer) {
        EXPECT_GE(access.Address, 0x100u) << Trace({access});
      }
    }
    EXPECT_EQ(MarkerThere(), marker);
    EXPECT_EQ(fs::is_regular_file(Marker()), file);
    if (file) {
      EXPECT_EQ(ReadFile(Marker()), before);
    }
    EXPECT_FALSE(r.Timer0Reprogrammed);
    EXPECT_FALSE(r.SpeakerOn);
    EXPECT_LT(r.LongestCliMicros, 20.0);
    return r;
  }
};

} // namespace zarmo_test
