// These tests take the way to level 0 in the memory DOS really hands over:
// filled with junk, a small block in an upper memory block whose pages the
// manager maps from above 1 MB, a driver's small end address. Each program
// either works as in real mode, every privileged step at level 0, or says it
// cannot and ends nonzero; it never writes outside its memory (the machine
// ends the run as a MemoryFault if it does).
#include "tests/platform/level0_support.h"

namespace zarmo_test {
namespace {

constexpr uint8_t kJunk = 0xA5;
const char kNoRoom[] = "VCPI: too little memory\r\n";

struct Placement {
  const char *what, *name, *tail;
  uint16_t loadHigh; // 0: low
  uint16_t block;    // paragraphs, PSP included; 0: to the end of memory
  uint32_t deviceEnd;
  bool works; // else the no-room line
};

void PrintTo(const Placement &p, std::ostream *os) { *os << p.what; }

constexpr uint32_t kAll = k6emu::kDefaultDeviceEnd;
const Placement kPlacements[] = {
    // Where its whole segment is in its block, the tables go there.
    {"com_low", "zarmoini.com", "", 0, 0, kAll, true},
    {"com_in_a_64k_umb", "zarmoini.com", "", 0xC000, 0x1010, kAll, true},
    // A small block puts the tables in a block of their own, low.
    {"com_in_a_10k_umb", "zarmoini.com", "", 0xC800, 0x280, kAll, true},
    {"com_in_a_small_low_block", "zarmoini.com", "", 0, 0x280, kAll, true},
    // Here not even its variables fit under the stack.
    {"com_in_a_2k_umb", "zarmoini.com", "", 0xC800, 0x80, kAll, false},
    {"com_in_a_1k5_umb", "zarmoini.com", "", 0xC800, 0x60, kAll, false},
    // An .exe's header asks for its whole segment: DOS gives it 64 KiB.
    {"zarmow_in_a_64k_umb", "zarmow.exe", " 5.5", 0xC000, 0x1010, kAll, true},
    {"zarmo_in_a_64k_umb", "zarmo.exe", " 5.5", 0xC000, 0x1010, kAll, true},
    {"zarmo_report_in_a_64k_umb", "zarmo.exe", " =", 0xC000, 0x1010, kAll,
     true},
    {"zarmochk_low", "zarmochk.exe", "", 0, 0, kAll, true},
    {"zarmochk_in_a_64k_umb", "zarmochk.exe", "", 0xC000, 0x1010, kAll, true},
    // A driver has what lies below its end address, no more.
    {"sys_low", "zarmoini.sys", "", 0, 0, kAll, true},
    {"sys_in_a_umb", "zarmoini.sys", "", 0xC800, 0, 0xCC000000, true},
    {"sys_in_a_2k_umb", "zarmoini.sys", "", 0xC800, 0, 0xC8800000, false},
    {"sys_end_below_it", "zarmoini.sys", "", 0xC800, 0, 0xC0000000, false},
    // Here there is room for its image, but not for its variables past it.
    {"sys_end_past_its_image", "zarmoini.sys", "", 0xC800, 0, 0xC8600000,
     false},
};

class Placed : public FreshRuns,
               public ::testing::WithParamInterface<Placement> {
protected:
  k6emu::Config Machine(bool vcpi) const {
    const Placement &p = GetParam();
    k6emu::Config config;
    config.Cpu.Virtual86 = true;
    config.Vcpi = vcpi;
    config.BusMaster = true;
    config.Fill = kJunk;
    config.LoadHigh = p.loadHigh;
    config.Block = p.block;
    config.DeviceEnd = p.deviceEnd;
    return config;
  }
};

TEST_P(Placed, WorksAtLevel0OrSaysItCannot) {
  const Placement &p = GetParam();
  // The same program where level 0 is plain: real mode, loaded low.
  k6emu::Config real;
  real.BusMaster = true;
  k6emu::Result inReal = RunFresh(real, p.name, p.tail);
  k6emu::Result r = RunFresh(Machine(true), p.name, p.tail);
  ASSERT_NE(int(r.Outcome), int(k6emu::Outcome::MemoryFault)) << r.Message;
  ASSERT_NE(int(r.Outcome), int(k6emu::Outcome::ServerFault)) << r.Message;
  if (p.works) {
    ASSERT_EQ(int(r.Outcome), int(inReal.Outcome)) << r.Message;
    EXPECT_EQ(r.ExitCode, inReal.ExitCode);
    EXPECT_EQ(Comparable(r.Stdout), Comparable(inReal.Stdout));
    EXPECT_EQ(Values(r.Trace), Values(inReal.Trace));
    ExpectPrivilegedAtLevel0(r);
    return;
  }
  EXPECT_EQ(r.VcpiTrips, 0u);
  EXPECT_TRUE(r.Trace.empty()) << Trace(r.Trace);
  if (IsDriver(p.name)) {
    ASSERT_EQ(int(r.Outcome), int(k6emu::Outcome::DeviceDone)) << r.Message;
    EXPECT_EQ(r.Stdout, std::string("zarmoini: ") + kNoRoom);
  } else {
    ASSERT_EQ(int(r.Outcome), int(k6emu::Outcome::Exited)) << r.Message;
    EXPECT_EQ(r.Stdout, kNoRoom);
    EXPECT_EQ(r.ExitCode, 3);
    EXPECT_TRUE(MarkerThere()) << "the initializer makes the marker always";
  }
}

// Where the manager offers no VCPI the same placements change nothing:
// nothing is built, nothing is cleared, nothing is written outside.
TEST_P(Placed, WithoutVcpiTouchesNoMemoryItDoesNotOwn) {
  const Placement &p = GetParam();
  k6emu::Result r = RunFresh(Machine(false), p.name, p.tail);
  EXPECT_NE(int(r.Outcome), int(k6emu::Outcome::MemoryFault)) << r.Message;
  EXPECT_EQ(r.VcpiTrips, 0u);
}

INSTANTIATE_TEST_SUITE_P(Shipped, Placed, ::testing::ValuesIn(kPlacements),
                         [](const auto &info) { return info.param.what; });

// An .exe in a block smaller than its header asks for: DOS does not load
// it, as it would not on a real machine, so nothing of it runs.
TEST_F(FreshRuns, AnExeInASmallBlockIsNotLoaded) {
  k6emu::Config config;
  config.Cpu.Virtual86 = config.Vcpi = true;
  config.LoadHigh = 0xC800;
  config.Block = 0x280;
  k6emu::Result r = RunFresh(config, "zarmow.exe", " 5.5");
  EXPECT_EQ(int(r.Outcome), int(k6emu::Outcome::LoadError)) << r.Message;
  EXPECT_TRUE(r.Trace.empty());
}

} // namespace
} // namespace zarmo_test
