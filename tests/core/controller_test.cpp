// These tests run the controller on the fake platform and look at what
// reaches the control port, and at what comes back when the system refuses
// it.
#include <gtest/gtest.h>

#include "core/controller.h"
#include "tests/support/fake_platform.h"

namespace {

using fake::Machine;

TEST(Controller, AppliesOnlyTheEightSettings) {
  struct Case {
    unsigned Index;
    bool Applied;
    const char *Accesses;
  };
  const Case cases[] = {
      {0, false, ""},      {1, true, "W128A "}, {7, true, "W126A "},
      {8, true, "W12CA "}, {9, false, ""},      {~0u, false, ""},
  };
  for (const Case &c : cases) {
    Machine = fake::TMachine();
    EXPECT_EQ(ApplySetting(c.Index), c.Applied) << c.Index;
    EXPECT_EQ(Machine.Accesses, c.Accesses) << c.Index;
  }
}

TEST(Controller, ARefusedReadGivesNoSetting) {
  Machine = fake::TMachine();
  Machine.PortIn = 0x126A;
  const TMultiplierSetting *setting = ReadCurrentSetting();
  ASSERT_NE(setting, nullptr);
  EXPECT_STREQ(setting->Label, "5.5");
  Machine.Refused = true;
  EXPECT_EQ(ReadCurrentSetting(), nullptr);
}

} // namespace
