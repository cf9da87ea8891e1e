// These tests take the way to level 0 where processors differ: a 386, an NMI
// at every point of a round trip, an exception at level 0, a server that
// leaves the TSS busy. They run the shipped programs and level0_client.com,
// which runs two steps through the very library they link, on the emulated
// machine.
#include "tests/platform/level0_support.h"

namespace zarmo_test {
namespace {

const char kSet[] = "Clock multiplier is now 5.5\r\n";

class Level0Client : public FreshRuns {
protected:
  k6emu::Result RunClient(const k6emu::Config &config,
                          const std::string &tail) {
    fs::copy_file(ZARMO_LEVEL0_CLIENT, drive_ / "client.com",
                  fs::copy_options::overwrite_existing);
    return RunFresh(config, "client.com", tail);
  }
  static k6emu::Config Vcpi() {
    k6emu::Config config;
    config.Cpu.Virtual86 = config.Vcpi = true;
    return config;
  }
};

// Two steps in a row keep the caller's registers, each at level 0; the
// second needs the TSS marked available again where the server leaves it
// busy.
TEST_F(Level0Client, TwoTripsKeepTheCallersRegisters) {
  for (bool busy : {false, true}) {
    SCOPED_TRACE(busy ? "the server leaves the TSS busy" : "as JEMMEX");
    k6emu::Config config = Vcpi();
    config.VcpiBusyTss = busy;
    k6emu::Result r = RunClient(config, "");
    ASSERT_EQ(int(r.Outcome), int(k6emu::Outcome::Exited)) << r.Message;
    EXPECT_EQ(r.ExitCode, 0) << "5: a step did not run, 6: a register lost";
    EXPECT_EQ(r.VcpiTrips, 2u);
    ASSERT_EQ(r.Trace.size(), 2u) << Trace(r.Trace);
    for (const k6emu::Access &access : r.Trace)
      EXPECT_EQ(int(access.Mode), int(k6emu::CpuMode::Protected));
  }
  k6emu::Result real = RunClient(k6emu::Config(), "");
  EXPECT_EQ(real.ExitCode, 0);
  EXPECT_EQ(real.Trace.size(), 2u);
}

// An exception at level 0 comes back to virtual-8086 mode through the
// server and is reported: no reset, the caches on again.
TEST_F(Level0Client, AnExceptionAtLevel0IsReported) {
  k6emu::Result r = RunClient(Vcpi(), " f");
  ASSERT_EQ(int(r.Outcome), int(k6emu::Outcome::Exited)) << r.Message;
  EXPECT_EQ(r.Stdout, "VCPI: fault at level 0\r\n");
  EXPECT_EQ(r.ExitCode, 4);
  EXPECT_EQ(r.VcpiTrips, 2u);
  EXPECT_EQ(r.Trace.size(), 1u) << "the first step ran";
  EXPECT_EQ(r.Cr0 & (1u << 30), 0u) << "CR0.CD left set";
}

// One NMI at each point a round trip offers: each instruction of the
// client at level 0, and the server's own code under the client's IDT on
// the way in and out. Each returns, and the run ends as without it.
struct NmiCase {
  const char *name, *tail;
  bool afterInitializer;
};
void PrintTo(const NmiCase &c, std::ostream *os) { *os << c.name << c.tail; }
const NmiCase kNmiCases[] = {{"zarmow.exe", " 5.5", true},
                             {"zarmo.exe", " 5.5", false},
                             {"zarmoini.com", "", false},
                             {"zarmoini.sys", "", false},
                             {"zarmochk.exe", "", true}};

class NmiAtLevel0 : public FreshRuns,
                    public ::testing::WithParamInterface<NmiCase> {
protected:
  k6emu::Result RunWith(k6emu::NmiPoint point, uint64_t at) {
    k6emu::Config config;
    config.Cpu.Virtual86 = config.Vcpi = config.BusMaster = true;
    config.Nmi = point;
    config.NmiAt = at;
    config.Power =
        GetParam().afterInitializer ? AfterInitializer() : k6emu::PowerState();
    return RunFresh(config, GetParam().name, GetParam().tail);
  }
  void ExpectAsWithout(const k6emu::Result &without, const k6emu::Result &r) {
    ASSERT_EQ(int(r.Outcome), int(without.Outcome)) << r.Message;
    EXPECT_EQ(r.ExitCode, without.ExitCode);
    EXPECT_EQ(Comparable(r.Stdout), Comparable(without.Stdout));
    EXPECT_EQ(Values(r.Trace), Values(without.Trace));
    EXPECT_EQ(r.NmiTrip, 1u) << "the NMI never came";
    ExpectPrivilegedAtLevel0(r);
  }
};

TEST_P(NmiAtLevel0, EveryPointReturns) {
  k6emu::Result without = RunWith(k6emu::NmiPoint::None, 0);
  ASSERT_EQ(without.VcpiTrips, 1u) << without.Message;
  for (k6emu::NmiPoint point :
       {k6emu::NmiPoint::ServerIn, k6emu::NmiPoint::ServerOut}) {
    SCOPED_TRACE(point == k6emu::NmiPoint::ServerIn ? "server in"
                                                    : "server out");
    ExpectAsWithout(without, RunWith(point, 0));
  }
  unsigned points = 0;
  for (uint64_t at = 1;; ++at) {
    k6emu::Result r = RunWith(k6emu::NmiPoint::Client, at);
    if (r.NmiTrip == 0 && r.Outcome == without.Outcome)
      break; // past the trip's last instruction
    SCOPED_TRACE("before the client's instruction " + std::to_string(at) +
                 " at level 0, " + r.NmiWhere);
    ExpectAsWithout(without, r);
    ASSERT_LT(++points, 500u);
  }
  EXPECT_GT(points, 5u);
}

INSTANTIATE_TEST_SUITE_P(Shipped, NmiAtLevel0, ::testing::ValuesIn(kNmiCases),
                         [](const auto &info) {
                           return TestName(info.param.name);
                         });

// A 486 without CPUID has the cache bracket: zarmow runs it whole.
TEST_F(FreshRuns, On486WithoutCpuidZarmowBracketsItsWrite) {
  k6emu::Config config;
  config.Cpu.HasCpuid = false;
  config.Power = AfterInitializer();
  k6emu::Result r = RunFresh(config, "zarmow.exe", " 5.5");
  EXPECT_EQ(r.Stdout, kSet) << r.Message;
  EXPECT_EQ(Trace(r.Trace), Trace({Switch32(kControlPort, 0x126A)}));
}

// A 386 has neither WBINVD nor CR0.CD nor the K6's register: zarmow only
// turns interrupts off around its write, in real mode and under VCPI
// alike; zarmo and zarmoini refuse as on any other processor.
TEST_F(FreshRuns, On386ZarmowWritesWithInterruptsOffOnly) {
  for (bool vcpi : {false, true}) {
    SCOPED_TRACE(vcpi ? "under VCPI" : "in real mode");
    k6emu::Config config;
    config.Cpu.Is386 = true;
    config.Cpu.HasCpuid = false;
    config.Cpu.Virtual86 = config.Vcpi = vcpi;
    config.Power = AfterInitializer();
    k6emu::Result r = RunFresh(config, "zarmow.exe", " 5.5");
    ASSERT_EQ(int(r.Outcome), int(k6emu::Outcome::Exited)) << r.Message;
    EXPECT_EQ(r.Stdout, kSet);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(Trace(r.Trace),
              Trace({Switch32(kControlPort, 0x126A, /*realMode=*/false)}));
    EXPECT_EQ(r.VcpiTrips, 0u);
    config.Power = k6emu::PowerState();
    k6emu::Result zarmo = RunFresh(config, "zarmo.exe", " 5.5");
    EXPECT_EQ(zarmo.ExitCode, 1) << zarmo.Message;
    EXPECT_TRUE(zarmo.Trace.empty());
    k6emu::Result zarmoini = RunFresh(config, "zarmoini.com", "");
    EXPECT_EQ(zarmoini.ExitCode, 1) << zarmoini.Message;
    EXPECT_EQ(zarmoini.Stdout, "zarmoini: not a K6-2+/K6-III+\r\n");
    EXPECT_TRUE(zarmoini.Trace.empty());
  }
}

} // namespace
} // namespace zarmo_test
