// The core clock zarmochk.exe measures, against the emulated machine's
// clocks: after zarmow sets each multiplier at each bus, and right after
// boot, where the board's pins chose it.
#include <gtest/gtest.h>

#include "tests/checker/checker_machine.h"

namespace zarmo_test {
namespace {

const double kBuses[] = {66.67, 100, 133};

struct Setting {
  const char *tail;
  double multiplier;
};
const Setting kSettings[] = {{" 2", 2.0},   {" 3", 3.0},   {" 3.5", 3.5},
                             {" 4", 4.0},   {" 4.5", 4.5}, {" 5", 5.0},
                             {" 5.5", 5.5}, {" 6", 6.0}};

class Clock : public CheckerMachine {
protected:
  // A machine as after zarmoini at boot.
  void Boot(double bus, double pins) {
    config_.BusMhz = bus;
    config_.PinsMultiplier = pins;
    config_.Time = k6emu::TimeState();
    config_.Power = AfterInitializer();
    PutMarker("boot");
  }
};

// Within half a per cent of bus x multiplier, and the bus figure of the
// multiplier the control port names within it too.
TEST_F(Clock, MeasuresEveryMultiplierZarmowSetsAtEveryBus) {
  for (double bus : kBuses)
    for (const Setting &s : kSettings) {
      SCOPED_TRACE(testing::Message() << bus << " MHz x" << s.multiplier);
      Boot(bus, 5.5);
      k6emu::Result set = Run("zarmow.exe", s.tail);
      ASSERT_EQ(set.Outcome, k6emu::Outcome::Exited) << set.Message;
      k6emu::Result r = Check();
      TCheckerOutput out = Normalize(r.Stdout);
      EXPECT_NE(out.Text.find("Core clock:   # MHz measured, bus # MHz at " +
                              std::string(s.tail + 1)),
                std::string::npos)
          << r.Stdout;
      EXPECT_NEAR(out.Core, bus * s.multiplier, 0.005 * bus * s.multiplier);
      EXPECT_NEAR(out.Bus, bus, 0.005 * bus);
      EXPECT_EQ(r.ExitCode, 0);
    }
}

// The marker is there, and the code reads 4.5 whatever the pins chose: the
// figure is the pins' and no bus is given.
TEST_F(Clock, RightAfterBootMeasuresThePinsMultiplier) {
  for (double bus : kBuses)
    for (double pins : {2.0, 3.5, 6.0}) {
      SCOPED_TRACE(testing::Message() << bus << " MHz x" << pins);
      Boot(bus, pins);
      k6emu::Result r = Check();
      TCheckerOutput out = Normalize(r.Stdout);
      EXPECT_NE(out.Text.find("Core clock:   # MHz measured\r\n"),
                std::string::npos)
          << r.Stdout;
      EXPECT_NEAR(out.Core, bus * pins, 0.005 * bus * pins);
    }
}

// The figures' digits, where the emulated machine makes them exact: a
// whole number of timer counts at 100 MHz x 5.5 and 133 MHz x 3.0.
TEST_F(Clock, PrintsTheFiguresToTheTenth) {
  const struct {
    double bus;
    const char *tail, *line;
  } kExact[] = {
      {100, " 5.5", "Core clock:   550.0 MHz measured, bus 100.0 MHz at 5.5x"},
      {133, " 3", "Core clock:   399.0 MHz measured, bus 133.0 MHz at 3.0x"},
      // 3,666,905 clocks: 366.69 MHz and a bus of 66.67, each rounded up.
      {66.67, " 5.5", "Core clock:   366.7 MHz measured, bus 66.7 MHz at 5.5x"},
  };
  for (const auto &c : kExact) {
    Boot(c.bus, 5.5);
    ASSERT_EQ(Run("zarmow.exe", c.tail).Outcome, k6emu::Outcome::Exited);
    k6emu::Result r = Check();
    EXPECT_NE(r.Stdout.find(std::string(c.line) + "\r\n"), std::string::npos)
        << r.Stdout;
  }
}

// The measurement uses counter 2 alone, its gate opened through port 61h
// with the speaker off, and puts port 61h back as it found it: the trace
// with the timer's ports shows every access.
TEST_F(Clock, UsesCounterTwoAndPutsPort61hBack) {
  config_.TraceTimer = true;
  k6emu::Result r = Run("zarmochk.exe", "");
  ASSERT_EQ(r.Outcome, k6emu::Outcome::Exited) << r.Message;
  std::vector<k6emu::Access> port61;
  for (const k6emu::Access &access : r.Trace) {
    if (access.Address == 0x61)
      port61.push_back(access);
    if (access.Kind == k6emu::AccessKind::Out && access.Address == 0x43) {
      EXPECT_EQ(access.Value >> 6, 2u) << "a mode byte for another counter";
    }
  }
  ASSERT_GE(port61.size(), 2u) << Trace(r.Trace);
  EXPECT_EQ(int(port61.front().Kind), int(k6emu::AccessKind::In));
  EXPECT_EQ(int(port61.back().Kind), int(k6emu::AccessKind::Out));
  // Bits 3..0 are the ones a program sets; 5 and 4 only read.
  EXPECT_EQ(port61.back().Value & 0x0F, port61.front().Value & 0x0F)
      << Trace(port61);
  EXPECT_FALSE(r.SpeakerOn);
  EXPECT_FALSE(r.Timer0Reprogrammed);
}

} // namespace
} // namespace zarmo_test
