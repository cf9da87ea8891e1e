// No command tail, whatever its bytes, makes zarmow or zarmo fault, hang or
// apply a setting other than the one its word names; and the files beside
// them stay as they were.
#include <gtest/gtest.h>

#include <random>

#include "tests/support/dos_machine.h"

namespace zarmo_test {
namespace {

// Runs parallel to kWords: the same index gives a setting's printed label and the value its port
// write must carry.
const char *const kLabels[] = {"2.0", "3.0", "3.5", "4.0",
                               "4.5", "5.0", "5.5", "6.0"};
const uint16_t kWords[] = {0x128A, 0x12AA, 0x12EA, 0x124A,
                           0x120A, 0x122A, 0x126A, 0x12CA};

class ConsoleTails : public DosMachine,
                     public ::testing::WithParamInterface<const char *> {
protected:
  void SetUp() override {
    DosMachine::SetUp();
    // A tail that sends the tool into a loop runs into this limit and fails the Exited check, so
    // the suite doesn't hang.
    config_.MaxInstructions = 200000;
    Install(GetParam());
    // Comparing with a std::string compares the text, not the pointers.
    for (const char *target : {"zarmoini.com", "zarmow.exe", "zarmo.exe"})
      if (target != std::string(GetParam()))
        Install(target);
    // Taken once all the programs are in place and before the first run, so that each later
    // snapshot can be held against it.
    before_ = Snapshot();
    usage_ = Run(GetParam(), "").Stdout;
  }

  std::string Snapshot() {
    std::string all;
    // The marker is left out because applying a setting deletes it.
    for (const auto &entry : fs::directory_iterator(drive_))
      if (entry.path() != Marker())
        all += entry.path().filename().string() + ":" + ReadFile(entry.path());
    return all;
  }

  // One run: a clean end with code 0, and either the usage text untouched
  // ports, a report, or one setting applied that matches its printed line.
  void Check(const std::string &tail) {
    SCOPED_TRACE(::testing::PrintToString(tail));
    k6emu::Result r = Run(GetParam(), tail);
    ASSERT_EQ(r.Outcome, k6emu::Outcome::Exited) << r.Message;
    ASSERT_EQ(r.ExitCode, 0);
    const std::string &out = r.Stdout;
    if (out == usage_) {
      EXPECT_TRUE(r.Trace.empty());
    } else if (out.rfind("Clock multiplier is now ", 0) == 0) {
      // The prefix is 24 characters long and the label 3; with CR and LF that makes the 29 checked
      // below, so nothing may follow the label.
      std::string label = out.substr(24, 3);
      bool found = false;
      for (int i = 0; i < 8; ++i)
        if (label == kLabels[i]) {
          found = true;
          bool port = false;
          // One OUT with the label's word is enough, since zarmo also writes a register before and
          // after it.
          for (const k6emu::Access &a : r.Trace)
            port |= a.Kind == k6emu::AccessKind::Out && a.Value == kWords[i];
          EXPECT_TRUE(port) << Trace(r.Trace);
        }
      EXPECT_TRUE(found) << out;
      EXPECT_EQ(out.size(), 29u) << out;
    } else {
      EXPECT_TRUE(out.rfind("Current (soft) multiplier setting is ", 0) == 0 ||
                  out.rfind("No soft multipliers", 0) == 0)
          << out;
    }
    ASSERT_EQ(Snapshot(), before_);
  }

  std::string before_, usage_;
};

INSTANTIATE_TEST_SUITE_P(Tools, ConsoleTails,
                         ::testing::Values("zarmow.exe", "zarmo.exe"),
                         [](const auto &info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

TEST_P(ConsoleTails, EveryByteValueAloneAndRepeated) {
  config_.Power = AfterInitializer();
  // 126 is the longest tail DOS can pass: 128 bytes less the count and the closing CR.
  for (int b = 0; b < 256; ++b)
    for (size_t length : {1, 2, 126})
      Check(std::string(length, (char)b));
}

TEST_P(ConsoleTails, EveryByteValueAroundANumber) {
  config_.Power = AfterInitializer();
  for (int b = 0; b < 256; ++b) {
    std::string c(1, (char)b);
    // Puts the byte where parsing could go wrong: after and before a digit, after the point, in
    // the exponent, beside "=" and between digits.
    for (const std::string &tail :
         {" 5" + c, " " + c + "5", " 5." + c, " 5e" + c, " =" + c, c + "=",
          " 5.5" + c + "5"})
      Check(tail);
  }
}

TEST_P(ConsoleTails, RandomTailsOfEveryLength) {
  // The fixed seed gives the same tails on every run, so a failure can be repeated.
  std::mt19937 random(20261222);
  const std::string alphabet = " \t=+-.eE0123456789";
  for (size_t length = 0; length <= 126; ++length)
    for (int i = 0; i < 12; ++i) {
      std::string tail(length, ' ');
      // Odd rounds draw from characters that numbers and reports are made of, to get deep into the
      // parser; even rounds take any byte.
      for (char &c : tail)
        c = i % 2 ? alphabet[random() % alphabet.size()] : (char)random();
      Check(tail);
    }
}

} // namespace
} // namespace zarmo_test
