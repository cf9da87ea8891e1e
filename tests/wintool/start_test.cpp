// zarmowin's checks before its window, on the fake platform: "/?" on its
// command line, and the control port words that its file carries.
#include <gtest/gtest.h>

#include "tests/support/fake_platform.h"
#include "wintool/command_line.h"
#include "wintool/start.h"
#include "zarmo/shipped.h"

namespace {

TEST(Start, UsageForSlashQuestionAnywhere) {
  const struct {
    const char *CommandLine;
    bool Usage;
  } cases[] = {
      {"zarmowin /?", true},     {"\"C:\\ZARMO\\ZARMOWIN.EXE\" /?", true},
      {"zarmowin/?", true},      {"zarmowin 6 5.5 /?", true},
      {"zarmowin \"/?\"", true}, {"zarmowin x/?y", true},
      {"zarmowin", false},       {"zarmowin 6 5.5", false},
      {"zarmowin /", false},     {"zarmowin ? /", false},
      {"zarmowin /x?", false},
  };
  for (const auto &c : cases) {
    CmdLine = c.CommandLine;
    EXPECT_EQ(UsageAsked(), c.Usage) << c.CommandLine;
  }
}

// The refusal names the base of the write's word where that one lies among
// the system board's ports, else the read's; the words are read, the port
// is not.
TEST(Start, RefusesAControlPortOnTheSystemBoard) {
  const struct {
    uint16_t Out, In;
    TErrorKind Kind;
    uint16_t Base;
  } cases[] = {
      {0xFFF8, 0xFFF8, TErrorKind::None, 0},
      {0x0108, 0x0108, TErrorKind::None, 0},
      {0x0100, 0x0100, TErrorKind::None, 0},
      {0x0008, 0x0008, TErrorKind::LowBase, 0x0000},
      {0x0028, 0x0028, TErrorKind::LowBase, 0x0020},
      {0x00F8, 0x00F8, TErrorKind::LowBase, 0x00F0},
      {0x00FF, 0xFFF8, TErrorKind::LowBase, 0x00F0},
      {0xFFF8, 0x0028, TErrorKind::LowBase, 0x0020},
      {0x0048, 0x0028, TErrorKind::LowBase, 0x0040},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.Out << " " << c.In);
    fake::Machine = fake::TMachine();
    fake::OutPortWord = c.Out;
    fake::InPortWord = c.In;
    TError refusal = StartRefusal();
    EXPECT_EQ(refusal.Kind, c.Kind);
    EXPECT_EQ(refusal.Code, c.Base);
    EXPECT_EQ(fake::Machine.Accesses, "");
  }
  fake::OutPortWord = fake::InPortWord = ZARMO_CONTROL_PORT;
}

} // namespace
