// These tests run the console tool's main sequence on the fake platform,
// where the system can refuse the port, which DOS never does.
#include <gtest/gtest.h>

#include <string>

#include "console/console_tool.h"
#include "tests/support/fake_platform.h"

namespace {

using fake::Machine;

// Runs the tool on a fresh fake with the given tail and returns the screen;
// the exit code must be 0 whatever the tail.
std::string Screen(const std::string &tail) {
  fake::Reset();
  EXPECT_EQ(RunConsoleTool(tail.data(), tail.size()), 0);
  return fake::Screen;
}

TEST(ConsoleTool, ReportsWhatThePortHoldsAndNothingWhenRefused) {
  Machine = fake::TMachine();
  Machine.PortIn = 0x12EA;
  EXPECT_EQ(Screen(" ="), "Current (soft) multiplier setting is 3.5\r\n");
  Machine.Refused = true;
  EXPECT_EQ(Screen(" ="), "");
  EXPECT_EQ(Machine.Accesses, "R R ");
}

} // namespace
