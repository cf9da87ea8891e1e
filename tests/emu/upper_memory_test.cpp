// A program loaded high (emu/upper_memory.cpp): the upper memory block's
// pages lie above 1 MB physically, so DE01h's entries and DE06h's answers
// for them differ from their linear addresses, and the VCPI server resolves
// CR3 and the directory entry physically, as the processor does.
#include <gtest/gtest.h>

#include <regex>

#include "tests/emu/emu_support.h"

namespace {

using namespace emu_test;

Config Vcpi(uint16_t loadHigh) {
  Config config;
  config.Vcpi = true;
  config.LoadHigh = loadHigh;
  return config;
}

// vcpi.com takes CR3 and the directory entry from DE06h, so its trips
// work from an upper memory block too.
TEST(UpperMemory, TheClientMakesItsRoundTripsLoadedHigh) {
  Result r = RunFixture("vcpi.com", "", Vcpi(0xC800));
  ASSERT_EQ(OutcomeName(r.Outcome), "Exited") << r.Message;
  EXPECT_EQ(r.Stdout, "done\r\n");
  EXPECT_EQ(r.VcpiTrips, 2u);
  const std::string bracket =
      "WRMSR 0xC0000086 64 0x000000000000FFF1 PM0\n"
      "OUT   0xFFF8 32 0x0000126A PM0 IF=0 CD=1 flushed=1\n";
  EXPECT_EQ(k6emu::FormatTrace(r.Trace), bracket + bracket);
}

// A linear address where a physical one belongs, or DE01h's entry for an
// upper memory page made linear: low, linear and physical are the same
// and the trips succeed; high, the server stops the switch by name.
TEST(UpperMemory, LinearAddressesForPhysicalOnesAreFaultsLoadedHigh) {
  struct Case {
    const char *fault;
    const char *message; // a regular expression matching all of it
  };
  const Case cases[] = {
      {"LINCR3",
       "DE0Ch at C800:[0-9A-F]{4}: CR3 0x000CC000 is a linear address in the "
       "upper memory block \\(C7000h-EFFFFh\\): physically there is no memory "
       "there \\(DE06h gives its physical address, 0x00135000\\)"},
      {"LINDIR",
       "DE0Ch at C800:[0-9A-F]{4}: page-directory entry 0 \\(0x000CD007\\) is "
       "a linear address in the upper memory block \\(C7000h-EFFFFh\\): "
       "physically there is no memory there \\(DE06h gives its physical "
       "address, 0x00136000\\)"},
      {"IDENT", "DE0Ch at C800:[0-9A-F]{4}: page-table entry 0C8h is "
                "0x000C8007, not DE01h's 0x00131007: the server's mapping "
                "must stay"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fault);
    std::string fixture = std::string("vcpi-") + c.fault + ".com";
    Result low = RunFixture(fixture, "", Vcpi(0));
    EXPECT_EQ(OutcomeName(low.Outcome), "Exited") << low.Message;
    EXPECT_EQ(low.VcpiTrips, 2u);
    Result high = RunFixture(fixture, "", Vcpi(0xC800));
    EXPECT_EQ(OutcomeName(high.Outcome), "ServerFault");
    EXPECT_TRUE(std::regex_match(high.Message, std::regex(c.message)))
        << high.Message;
    EXPECT_EQ(high.VcpiTrips, 0u);
  }
}

} // namespace
