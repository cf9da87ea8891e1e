// The emulated machine's clocks (emu/clocks/):
// the core clock and the TSC measured against the 8254 as a status tool
// measures them, a multiplier change, the counters' modes and byte orders,
// port 61h, IRQ0 through the BIOS's INT 08h, what the run records, and
// the trace without the timer's ports. script.com's g, q, y, n and h
// commands do the work.
#include <gtest/gtest.h>

#include <math.h>

#include <tuple>

#include "tests/emu/emu_support.h"

namespace {

using namespace emu_test;

// The input clock of the PC's 8254, in Hz.
constexpr double kPitHz = 1193182.0;
constexpr double kTicksPerSecond = kPitHz / 65536;

// The core clock is the product of the two: 100 MHz with pins at 5.5 runs at 550 MHz.
Config Clocked(double busMhz, double pins) {
  Config config;
  config.BusMhz = busMhz;
  config.PinsMultiplier = pins;
  return config;
}

// Reads a line "X=hhhhhhhh:llllllll" as the 64-bit number it shows.
uint64_t Wide(const std::string &line) {
  // The first two characters are the label. In "R=00000000:00000101" the colon is at 10, which
  // leaves eight digits for the upper half.
  size_t colon = line.find(':');
  return std::stoull(line.substr(2, colon - 2), nullptr, 16) << 32 |
         std::stoull(line.substr(colon + 1), nullptr, 16);
}

// Reads a line "I=000000vv" as the byte it shows.
unsigned Byte(const std::string &line) {
  return unsigned(std::stoul(line.substr(2), nullptr, 16));
}

// Joins two reads of a counter, LSB then MSB, from lines[at], as a
// program reads a 16-bit count.
unsigned Count(const Lines &lines, size_t at) {
  // at() throws when the script printed too few lines, so the test fails instead of reading past
  // the end. Lines of 34h and 12h give 1234h.
  return Byte(lines.at(at)) | Byte(lines.at(at + 1)) << 8;
}

// Core clock = TSC counts over a counter-2 window of (11931 + 1) input
// clocks, 10.000 ms; and the run's time is its instructions at that clock.
class CoreClock : public ::testing::TestWithParam<std::tuple<double, double>> {
};

TEST_P(CoreClock, TscOverACounter2WindowIsBusTimesMultiplier) {
  double bus = std::get<0>(GetParam()), multiplier = std::get<1>(GetParam());
  // 2E9Bh is 11931, the count of the window.
  ScriptRun run = RunScript(Clocked(bus, multiplier), "g 2E9B");
  ASSERT_EQ(OutcomeName(run.result.Outcome), "Exited") << run.result.Message;
  ASSERT_EQ(run.lines.size(), 1u);
  double core = bus * 1e6 * multiplier;
  // At 100 MHz x 5.5 the window of 11932 input clocks should hold about 5.5 million TSC counts.
  double measured = double(Wide(run.lines[0])) / (11932 / kPitHz);
  EXPECT_NEAR(measured / core, 1.0, 0.001) << run.lines[0];
  // An instruction takes one core clock in this machine, so time multiplied by clock gives back
  // the instruction count, here to within one.
  EXPECT_NEAR(run.result.ElapsedSeconds * core, double(run.result.Instructions),
              1.0);
  // Nothing wrote BVC, so the multiplier at the end is still that of the pins.
  EXPECT_EQ(run.result.Time.Multiplier, multiplier);
}

INSTANTIATE_TEST_SUITE_P(
    BusTimesMultiplier, CoreClock,
    ::testing::Combine(::testing::Values(66.67, 100.0, 133.33),
                       ::testing::Values(2.0, 3.5, 5.5, 6.0)),
    [](const auto &info) {
      // to_string gives six decimals, so the cuts turn 66.67 and 2.0 into "66.670x2.0" before Safe
      // makes a test name of it.
      return Safe(std::to_string(std::get<0>(info.param)).substr(0, 6) + "x" +
                  std::to_string(std::get<1>(info.param)).substr(0, 3));
    });

// A BVC write: the TSC across it, counter 0 across it (mode 3 steps by
// two) and the core clock before and after.
struct BvcCase {
  const char *name, *write;
  double after;  // the multiplier afterwards
  // At 100 MHz, 4096 bus clocks are 40.96 us, or about 48.9 input clocks of the 8254.
  unsigned sgtc; // stop grant: SGTC x 4096 bus clocks
};

// In 128Ah the stop-grant count is 1, BDC is 10b and bits 7 to 5 are 100b, which give 2.0. In
// 32CAh they are 3, 10b and 110b, which give 6.0. 108Ah has BDC 00b, so the processor stops but
// keeps 5.5, and 028Ah has no stop-grant count at all.
const BvcCase kBvcCases[] = {
    {"SGTC 1 and BDC 10b set 2.0", "o4 FFF8 128A", 2.0, 1},
    {"SGTC 3 and BDC 10b set 6.0", "o4 FFF8 32CA", 6.0, 3},
    {"BDC 00b: a stop grant with no new multiplier", "o4 FFF8 108A", 5.5, 1},
    {"no SGTC: no stop grant and no change", "o4 FFF8 028A", 5.5, 0},
    {"a 16-bit write misses BVC", "o2 FFF8 128A", 5.5, 0},
};

class BvcWrite : public ::testing::TestWithParam<BvcCase> {};

TEST_P(BvcWrite, ChangesTheRateAfterItsStopGrant) {
  const BvcCase &c = GetParam();
  // Eight lines come out: the TSC window at 0, the first latch of counter 0 at 1 and 2, the TSC
  // before and after the write at 3 and 4, the second latch at 5 and 6, and the window again at 7.
  ScriptRun run = RunScript(Clocked(100, 5.5),
                            std::string("w C0000086 0 FFF1;g 2E9B;o1 43 0;"
                                        "i1 40;i1 40;q;") +
                                c.write + ";q;o1 43 0;i1 40;i1 40;g 2E9B");
  ASSERT_EQ(OutcomeName(run.result.Outcome), "Exited") << run.result.Message;
  ASSERT_EQ(run.lines.size(), 8u);
  double window = 11932 / kPitHz;
  EXPECT_NEAR(double(Wide(run.lines[0])) / window / 550e6, 1.0, 0.001);
  EXPECT_NEAR(double(Wide(run.lines[7])) / window / (100e6 * c.after), 1.0,
              0.001);
  // Had the TSC kept counting, the shortest stop grant alone would add about 22,500 counts at 550
  // MHz.
  EXPECT_LT(Wide(run.lines[4]) - Wide(run.lines[3]), 1000u)
      << "the TSC counted in stop grant";
  // The script's own steps between the two latches take a few input
  // clocks.
  double input = ((Count(run.lines, 1) - Count(run.lines, 5)) & 0xFFFF) / 2.0;
  // The counter runs down, so the earlier latch is the larger one; the mask above handles a wrap
  // through zero, and the division by two undoes the double step of mode 3. SGTC 1 expects about
  // 48.9 input clocks here, SGTC 3 about 146.6.
  double stopGrant = c.sgtc * 4096 * kPitHz / 100e6;
  EXPECT_GE(input, stopGrant);
  // The allowance of six input clocks is for the script's steps between the latches.
  EXPECT_LE(input, stopGrant + 6);
  EXPECT_EQ(run.result.Time.Multiplier, c.after);
}

void PrintTo(const BvcCase &c, std::ostream *os) { *os << c.write; }

INSTANTIATE_TEST_SUITE_P(Multiplier, BvcWrite, ::testing::ValuesIn(kBvcCases),
                         [](const auto &info) {
                           return Safe(info.param.name);
                         });

TEST(Tsc, StartsBelowA32BitBoundaryAndCarriesIntoEdx) {
  // F4240h is 1,000,000 instructions, enough to carry the TSC past 32 bits from its reset value.
  ScriptRun run = RunScript({}, "q;y F4240;q");
  ASSERT_EQ(run.lines.size(), 2u);
  uint64_t first = Wide(run.lines[0]), second = Wide(run.lines[1]);
  EXPECT_EQ(first >> 32, 0u);
  EXPECT_GE(first, k6emu::kTscAtReset);
  EXPECT_EQ(second >> 32, 1u);
  EXPECT_GE(second - first, 1000000u);
  // The 2000 counts of slack cover the script's own work between the two reads.
  EXPECT_LT(second - first, 1002000u);
}

// A memory manager leaves CR4.TSD clear: RDTSC works in virtual-8086 mode.
TEST(Tsc, ReadsInVirtual86Mode) {
  Config config;
  config.Cpu.Virtual86 = true;
  ScriptRun run = RunScript(config, "q");
  ASSERT_EQ(OutcomeName(run.result.Outcome), "Exited") << run.result.Message;
  ASSERT_EQ(run.lines.size(), 1u);
  EXPECT_GT(Wide(run.lines[0]), k6emu::kTscAtReset);
  // The value read must lie between the TSC at reset and the one the run reports at its end.
  EXPECT_LT(Wide(run.lines[0]), run.result.Time.Tsc);
}

// ---------------------------------------------------------------- 8254

// The counters at 100 MHz x 5.5: 461 instructions per input clock, so the
// script's own steps take less than one.
struct PitCase {
  const char *name, *script;
  // Checks the lines: "" when right, else what is wrong.
  std::string (*check)(const Lines &);
};

// Both bounds are inclusive. The empty string for success lets a check chain several calls and
// return the first complaint.
std::string Within(const char *what, unsigned value, unsigned low,
                   unsigned high) {
  if (value >= low && value <= high)
    return "";
  return std::string(what) + " " + std::to_string(value) + " not in " +
         std::to_string(low) + ".." + std::to_string(high);
}

const PitCase kPitCases[] = {
    {"LSB then MSB: the count as written",
     "o1 61 1;o1 43 B0;o1 42 34;o1 42 12;"
     "o1 43 80;i1 42;i1 42",
     [](const Lines &l) {
       // B0h sets counter 2 to mode 0 with the LSB first, and 80h latches it. The latch comes
       // right after the count is loaded, so at most two steps down are allowed.
       return Within("count", Count(l, 0), 0x1232, 0x1234);
     }},
    {"a latch holds while the count goes on (mode 2)",
     "o1 61 1;o1 43 B4;o1 42 0;o1 42 10;o1 43 80;y 2710;i1 42;i1 42;i1 42;i1 "
     "42",
     [](const Lines &l) {
       std::string e = Within("latched", Count(l, 0), 0xFFE, 0x1000);
       // The first two reads give the latched count, the next two the running one. 2710h is 10,000
       // instructions, about 21.7 input clocks at 461 each.
       return e.empty() ? Within("ran down", Count(l, 0) - Count(l, 2), 20, 24)
                        : e;
     }},
    {"LSB only: every read is the LSB",
     "o1 61 1;o1 43 90;o1 42 80;y 1388;i1 42;i1 42",
     [](const Lines &l) {
       // 1388h is 5000 instructions, some 11 input clocks, so a count of 80h has fallen to about
       // 75h. Two reads in the same range show that the second does not turn to the MSB.
       std::string e = Within("first", Byte(l[0]), 0x70, 0x76);
       return e.empty() ? Within("second", Byte(l[1]), 0x70, 0x76) : e;
     }},
    {"MSB only: every read is the MSB", "o1 43 A0;o1 42 20;i1 42;i1 42",
     [](const Lines &l) {
       // The count is 2000h, so the first step down already turns the MSB from 20h into 1Fh;
       // either value is right.
       std::string e = Within("first", Byte(l[0]), 0x1F, 0x20);
       return e.empty() ? Within("second", Byte(l[1]), 0x1F, 0x20) : e;
     }},
    {"mode 0: the output rises N + 1 input clocks after the count",
     "o1 61 1;o1 43 B0;o1 42 64;o1 42 0;i1 61;y AFC8;i1 61;y 2710;i1 61",
     [](const Lines &l) {
       // The script waits 101 input clocks, which are 46,560 instructions.
       unsigned a = Byte(l[0]), b = Byte(l[1]), c = Byte(l[2]);
       // The mask keeps the output of counter 2 in bit 5 and the two written bits, and drops the
       // toggling bit 4. AFC8h is 45,000 instructions, still short of the rise; another 10,000 go
       // past it.
       if ((a & 0x23) != 0x01 || (b & 0x23) != 0x01 || (c & 0x23) != 0x21)
         return std::string("61h read ") + std::to_string(a) + " " +
                std::to_string(b) + " " + std::to_string(c);
       return std::string();
     }},
    {"mode 3 counts by two: even values, 2 per input clock",
     "o1 61 1;o1 43 B6;o1 42 E8;o1 42 3;y 1388;o1 43 80;i1 42;i1 42;y 1202;"
     "o1 43 80;i1 42;i1 42",
     [](const Lines &l) {
       unsigned a = Count(l, 0), b = Count(l, 2);
       if ((a | b) & 1)
         return std::string("odd count");
       // 1202h is 4610 instructions, 10 input clocks, hence a drop of about 20. Both latches fall
       // early in the first half period of 1000, so no reload comes between them.
       return Within("ran down", a - b, 18, 22);
     }},
    {"read-back: the status, then the count",
     "o1 61 1;o1 43 B0;o1 42 0;o1 42 10;o1 43 C8;i1 42;i1 42;i1 42",
     [](const Lines &l) {
       // C8h latches both status and count of counter 2, and the status is read first. 30h means
       // output low, LSB then MSB, mode 0.
       std::string e = Within("status", Byte(l[0]), 0x30, 0x30);
       return e.empty() ? Within("count", Count(l, 1), 0xFFE, 0x1000) : e;
     }},
    {"counter 0 from reset: mode 3 with 65536, output high",
     "o1 43 E2;i1 40;y 2710;o1 43 0;i1 40;i1 40",
     [](const Lines &l) {
       // E2h latches the status of counter 0 alone, so the count needs the separate latch that
       // follows. B6h means output high, LSB then MSB, mode 3.
       std::string e = Within("status", Byte(l[0]), 0xB6, 0xB6);
       unsigned count = Count(l, 1);
       // Some 22 input clocks at two counts each take 65536 down to about FFD4h; the lower bound
       // leaves room for the script's steps.
       return !e.empty()  ? e
              : count & 1 ? std::string("odd count")
                          : Within("count", count, 0xFFC0, 0xFFD6);
     }},
    {"port 61h bit 4 toggles every 15 us, bits 0 and 1 read back",
     "o1 61 2;i1 61;y 3E8;i1 61;y 3E8;i1 61;y 3E8;i1 61;y 3E8;i1 61;y 3E8;"
     "i1 61;y 3E8;i1 61;y 3E8;i1 61;y 3E8;i1 61;y 3E8;i1 61;y 3E8;i1 61;"
     "y 3E8;i1 61;y 3E8;i1 61;y 3E8;i1 61;y 3E8;i1 61;y 3E8;i1 61",
     [](const Lines &l) {
       // The reads are about 2.5 input clocks apart, so the output toggles
       // every 18 of them.
       unsigned toggles = 0;
       for (size_t i = 0; i < l.size(); ++i) {
         if ((Byte(l[i]) & 0x03) != 0x02)
           return std::string("bits 0 and 1 not as written");
         // The test on i skips the first read, which has no predecessor, and && turns the changed
         // bit 10h into a plain 1 to add.
         toggles += i && ((Byte(l[i]) ^ Byte(l[i - 1])) & 0x10);
       }
       // Sixteen reads span 15 gaps, about 37 input clocks, so two toggles are expected; the phase
       // at the start can make it one more or less.
       return Within("toggles", toggles, 1, 3);
     }},
};

class Pit : public ::testing::TestWithParam<PitCase> {};

TEST_P(Pit, Counts) {
  const PitCase &c = GetParam();
  ScriptRun run = RunScript(Clocked(100, 5.5), c.script);
  ASSERT_EQ(OutcomeName(run.result.Outcome), "Exited") << run.result.Message;
  EXPECT_EQ(c.check(run.lines), "") << ::testing::PrintToString(run.lines);
}

void PrintTo(const PitCase &c, std::ostream *os) { *os << c.script; }

INSTANTIATE_TEST_SUITE_P(Modes, Pit, ::testing::ValuesIn(kPitCases),
                         [](const auto &info) {
                           return Safe(info.param.name);
                         });

TEST(Pit, ModesItLacksEndTheRun) {
  // Modes 1, 4 and 5 on counter 2, and mode 0 with BCD counting.
  for (const char *mode : {"B2", "B8", "BA", "B1"}) {
    SCOPED_TRACE(mode);
    ScriptRun run = RunScript({}, std::string("o1 43 ") + mode);
    EXPECT_EQ(OutcomeName(run.result.Outcome), "Unsupported");
    EXPECT_NE(run.result.Message.find("8254 mode byte " + std::string(mode)),
              std::string::npos)
        << run.result.Message;
  }
}

// ------------------------------------------------------------------ IRQ0

// At 66.67 MHz x 2.0, 18.35 M instructions take 137.6 ms, which is 2.5
// ticks.
struct TickCase {
  const char *name, *script;
  // N is the BIOS's tick count and H the number of calls of the hook, which stays 0 when nothing
  // is hooked.
  Lines lines;
};

// With interrupts off two ticks fall due but a single request is held, so N goes from 0 to 1 after
// STI: the other tick is lost. A hook counts 2 along with the BIOS, since both see the same ticks.
const TickCase kTickCases[] = {
    {"interrupts on: the BIOS counts each tick",
     "y 1180000;n",
     {"N=00000002 H=0000"}},
    {"interrupts off: none, and one waits for STI",
     "a 0;y 1180000;n;a 1;n",
     {"N=00000000 H=0000", "N=00000001 H=0000"}},
    {"INT 1Ch hooked: called at each tick",
     "h 1C;y 1180000;n",
     {"N=00000002 H=0002"}},
    {"INT 08h hooked, chaining to the BIOS",
     "h 8;y 1180000;n",
     {"N=00000002 H=0002"}},
};

class Irq0 : public ::testing::TestWithParam<TickCase> {};

TEST_P(Irq0, ThroughVector08h) {
  const TickCase &c = GetParam();
  ScriptRun run = RunScript(Clocked(66.67, 2.0), c.script);
  ASSERT_EQ(OutcomeName(run.result.Outcome), "Exited") << run.result.Message;
  EXPECT_EQ(run.lines, c.lines);
  // The conversion cuts 2.5 to 2. It confirms that the run with interrupts off lasted through two
  // ticks as well, so its lower count is not due to a shorter run.
  EXPECT_EQ(unsigned(run.result.ElapsedSeconds * kTicksPerSecond), 2u);
}

void PrintTo(const TickCase &c, std::ostream *os) { *os << c.script; }

INSTANTIATE_TEST_SUITE_P(Ticks, Irq0, ::testing::ValuesIn(kTickCases),
                         [](const auto &info) {
                           return Safe(info.param.name);
                         });

// The tick count and counter 0's phase follow the time since reset: 1 s
// is 18.2 ticks, the 19th comes 43.6 ms later.
TEST(Irq0, FollowsTheTimeSinceReset) {
  Config config = Clocked(100, 2.0);
  config.Time.Nanoseconds = 1000000000;
  // At 200 MHz, 800000h instructions take 41.9 ms, just short of the 19th tick, so N stays at 12h,
  // which is 18. Another 100000h add 5.2 ms and bring it to 13h.
  ScriptRun run = RunScript(config, "n;y 800000;n;y 100000;n");
  EXPECT_EQ(run.lines, (Lines{"N=00000012 H=0000", "N=00000012 H=0000",
                              "N=00000013 H=0000"}));
}

TEST(Irq0, LongestStretchWithInterruptsOff) {
  // The 10,000 instructions after "a 1" must not count: at 550 instructions per microsecond the
  // stretch is about 18.2 us, with up to 400 instructions allowed for the script's own steps.
  ScriptRun off = RunScript(Clocked(100, 5.5), "a 0;y 2710;a 1;y 2710");
  EXPECT_GT(off.result.LongestCliMicros, 10000 / 550.0);
  EXPECT_LT(off.result.LongestCliMicros, 10400 / 550.0);
  // Interrupts go off here and are not turned on again by the script, so the stretch has no
  // closing STI.
  ScriptRun open = RunScript(Clocked(100, 5.5), "y 2710;a 0;y 4E20");
  EXPECT_GT(open.result.LongestCliMicros, 20000 / 550.0)
      << "the stretch still open at the end counts";
  ScriptRun on = RunScript(Clocked(100, 5.5), "y 2710");
  EXPECT_EQ(on.result.LongestCliMicros, 0);
}

// ------------------------------------------------------- records, trace

TEST(TimerRecords, CounterZeroAndTheSpeaker) {
  struct Case {
    const char *script;
    bool reprogrammed, speaker;
  };
  // Programming counter 2, latching counter 0 or reading it back does not count as reprogramming;
  // a mode byte with a count does, and so does a bare count byte to port 40h. The speaker needs
  // bits 0 and 1 of port 61h set together, and the record stays after they are cleared.
  const Case cases[] = {
      {"o1 43 B0;o1 42 0;o1 42 10;i1 61", false, false},
      {"o1 43 0;i1 40;i1 40;o1 43 C2;i1 40", false, false},
      {"o1 43 36;o1 40 0;o1 40 0", true, false},
      {"o1 40 0", true, false},
      {"o1 61 1;o1 61 2;o1 61 0", false, false},
      {"o1 61 3;o1 61 0", false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    ScriptRun run = RunScript({}, c.script);
    ASSERT_EQ(OutcomeName(run.result.Outcome), "Exited") << run.result.Message;
    EXPECT_EQ(run.result.Timer0Reprogrammed, c.reprogrammed);
    EXPECT_EQ(run.result.SpeakerOn, c.speaker);
  }
}

// The trace leaves out the timer's ports and the BIOS's EOI at a tick,
// unless asked; other ports, a program's own EOI among them, stay in.
TEST(TimerTrace, ShowsTheTimerOnlyOnRequest) {
  // 800000h instructions take 62.9 ms at 133.34 MHz, so one tick, and with it one EOI from the
  // BIOS, falls into the run.
  const char *script = "o1 43 B0;o1 42 10;o1 42 0;i1 61;i1 40;o1 80 1;"
                       "o1 20 20;y 800000";
  Config config = Clocked(66.67, 2.0);
  ScriptRun plain = RunScript(config, script);
  ASSERT_EQ(OutcomeName(plain.result.Outcome), "Exited")
      << plain.result.Message;
  EXPECT_EQ(k6emu::FormatTrace(plain.result.Trace), "OUT   0x0080 8 0x01\n"
                                                    "OUT   0x0020 8 0x20\n");
  config.TraceTimer = true;
  ScriptRun timer = RunScript(config, script);
  std::string text = k6emu::FormatTrace(timer.result.Trace);
  // Compares the text up to the first read of port 61h, because the values read from there on
  // depend on the timing.
  EXPECT_EQ(text.substr(0, text.find("IN    0x0061")), "OUT   0x0043 8 0xB0\n"
                                                       "OUT   0x0042 8 0x10\n"
                                                       "OUT   0x0042 8 0x00\n");
  EXPECT_NE(text.find("IN    0x0040 8 0x"), std::string::npos) << text;
  // Three writes to the 8254, the reads of 61h and 40h, the write to port 80h, the program's EOI
  // and the BIOS's make eight.
  ASSERT_EQ(timer.result.Trace.size(), 8u) << text;
  EXPECT_EQ(k6emu::FormatTrace({timer.result.Trace.back()}),
            "OUT   0x0020 8 0x20\n")
      << "the BIOS's EOI at the tick";
}

} // namespace
