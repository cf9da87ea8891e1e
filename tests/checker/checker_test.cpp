// zarmochk.exe as shipped: its lines and exit code in every mode the
// machine can be in, for every state of the marker file, and for the
// files beside it; the figures it measures are checked in clock_test.
#include <gtest/gtest.h>

#include <functional>

#include "tests/checker/checker_machine.h"
#include "tests/support/golden.h"

namespace zarmo_test {
namespace {

const char kK6[] = "Processor:    AuthenticAMD family 5 model 13 stepping 0, "
                   "a K6-2+ or K6-III+\r\n";
const char kReal[] = "Mode:         real mode\r\n";
const char kOn[] = "I/O block:    on at FFF0\r\n";
const char kAfterBoot[] = "Control port: FFF8 = 0000000A: code 0 = 4.5x, BDC "
                          "00b, SGTC 0, VIDC 0, VIDO 0Ah\r\n";
const char kNothing[] = "Control port: FFF8 = FFFFFFFF: nothing answers\r\n";
const char kMarker[] =
    "Marker file:  present: the code reads 4.5x until the first change\r\n";
const char kAbsent[] = "Marker file:  absent\r\n";
const char kMeasured[] = "Core clock:   # MHz measured\r\n";
const char kFiles[] =
    "Files:        ZARMOINI.COM FFF0, ZARMOW.EXE FFF0, ZARMOWIN.EXE FFF0\r\n";
const char kReady[] =
    "Verdict:      ready: the block is on at the files' base\r\n";
const char kNoK6[] =
    "Verdict:      not a K6-2+/K6-III+: the tools change nothing here\r\n";

const char kReadEpmr[] = "RDMSR 0xC0000086 64 0x000000000000FFF1\n";
const char kReadPort[] = "IN    0xFFF8 32 0x0000000A\n";

struct Case {
  const char *name;
  std::function<void(k6emu::Config &)> machine;
  std::string lines;
  int exitCode;
  std::string trace;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

const Case kModes[] = {
    {"RealMode", [](k6emu::Config &) {},
     std::string(kK6) + kReal + kOn + kAfterBoot + kMarker + kMeasured +
         kFiles + kReady,
     0, std::string(kReadEpmr) + kReadPort},
    {"Vcpi", [](k6emu::Config &c) { c.Cpu.Virtual86 = c.Vcpi = true; },
     std::string(kK6) + "Mode:         virtual-8086, VCPI server\r\n" + kOn +
         kAfterBoot + kMarker + kMeasured + kFiles + kReady,
     0,
     "RDMSR 0xC0000086 64 0x000000000000FFF1 PM0\n" + std::string(kReadPort)},
    {"VcpiRefused",
     [](k6emu::Config &c) {
       c.Cpu.Virtual86 = c.Vcpi = true;
       c.VcpiFail = k6emu::VcpiFailure::De0c;
     },
     std::string(kK6) + "Mode:         virtual-8086, VCPI server\r\n" +
         "I/O block:    not read: VCPI refused\r\n" + kAfterBoot + kMarker +
         kMeasured + kFiles + kReady,
     0, kReadPort},
    // As after zarmoini.sys: the block on before the manager started.
    {"NoVcpi", [](k6emu::Config &c) { c.Cpu.Virtual86 = true; },
     std::string(kK6) + "Mode:         virtual-8086, no VCPI\r\n" +
         "I/O block:    not read: no VCPI\r\n" + kAfterBoot + kMarker +
         kMeasured + kFiles + kReady,
     0, kReadPort},
    {"NoVcpiBlockOff",
     [](k6emu::Config &c) {
       c.Cpu.Virtual86 = true;
       c.Power = k6emu::PowerState();
     },
     std::string(kK6) + "Mode:         virtual-8086, no VCPI\r\n" +
         "I/O block:    not read: no VCPI\r\n" + kNothing + kMarker +
         kMeasured + kFiles +
         "Verdict:      block off: no VCPI; load ZARMOINI.SYS above the "
         "memory manager\r\n",
     2, "IN    0xFFF8 32 0xFFFFFFFF\n"},
    {"WindowsDosBox", [](k6emu::Config &c) { c.Windows = true; },
     std::string(kK6) + "Mode:         Windows DOS box\r\n" +
         "I/O block:    not read: Windows DOS box\r\n" + kAfterBoot + kMarker +
         "Core clock:   # MHz measured, approximate in a Windows DOS box\r\n" +
         kFiles + kReady,
     0, kReadPort},
    // As after zarmo, which leaves the block off.
    {"BlockOff", [](k6emu::Config &c) { c.Power = k6emu::PowerState(); },
     std::string(kK6) + kReal + "I/O block:    off\r\n" + kNothing + kMarker +
         kMeasured + kFiles +
         "Verdict:      block off: ZARMOINI did not run at boot, or ZARMO "
         "ran since\r\n",
     2, "RDMSR 0xC0000086 64 0x0000000000000000\nIN    0xFFF8 32 0xFFFFFFFF\n"},
    {"K6TwoWithoutPlus",
     [](k6emu::Config &c) {
       c.Cpu.Model = 8;
       c.Power = k6emu::PowerState();
     },
     "Processor:    AuthenticAMD family 5 model 8 stepping 0, not a "
     "K6-2+/K6-III+\r\n" +
         std::string(kReal) +
         "I/O block:    not read: not a K6-2+/K6-III+\r\n" + kNothing +
         kMarker + kMeasured + kFiles + kNoK6,
     1, "IN    0xFFF8 32 0xFFFFFFFF\n"},
    // CPUID and RDTSC fault on this machine: the run ends with its code.
    {"NoCpuid",
     [](k6emu::Config &c) {
       c.Cpu.HasCpuid = false;
       c.Power = k6emu::PowerState();
     },
     "Processor:    a 486 without CPUID, not a K6-2+/K6-III+\r\n" +
         std::string(kReal) +
         "I/O block:    not read: not a K6-2+/K6-III+\r\n" + kNothing +
         kMarker + "Core clock:   not measurable: no time-stamp counter\r\n" +
         kFiles + kNoK6,
     1, "IN    0xFFF8 32 0xFFFFFFFF\n"},
    // A 386 under a VCPI manager: no CPUID, no RDTSC, no level 0 asked for.
    {"A386UnderVcpi",
     [](k6emu::Config &c) {
       c.Cpu.Is386 = true;
       c.Cpu.HasCpuid = false;
       c.Cpu.Virtual86 = c.Vcpi = true;
       c.Power = k6emu::PowerState();
     },
     "Processor:    a 386 without CPUID, not a K6-2+/K6-III+\r\n"
     "Mode:         virtual-8086, VCPI server\r\n"
     "I/O block:    not read: not a K6-2+/K6-III+\r\n" +
         std::string(kNothing) + kMarker +
         "Core clock:   not measurable: no time-stamp counter\r\n" + kFiles +
         kNoK6,
     1, "IN    0xFFF8 32 0xFFFFFFFF\n"},
};

class Modes : public CheckerMachine,
              public ::testing::WithParamInterface<Case> {};

INSTANTIATE_TEST_SUITE_P(Checker, Modes, ::testing::ValuesIn(kModes),
                         [](const auto &info) { return info.param.name; });

TEST_P(Modes, GivesItsLinesAndExitCode) {
  GetParam().machine(config_);
  k6emu::Result r = Check();
  TCheckerOutput out = Normalize(r.Stdout);
  EXPECT_EQ(out.Text, GetParam().lines);
  EXPECT_EQ(r.ExitCode, GetParam().exitCode);
  EXPECT_EQ(Trace(r.Trace), GetParam().trace);
}

// The marker line alone changes; the rest is the real-mode case's.
TEST_F(CheckerMachine, SaysWhatTheMarkerFileIs) {
  struct MarkerCase {
    std::function<void(const fs::path &)> make;
    const char *line;
  };
  const MarkerCase cases[] = {
      {[](const fs::path &p) { fs::remove(p); }, kAbsent},
      {[](const fs::path &p) { WriteFile(p, "boot", 0444); },
       "Marker file:  read-only: the code reads 4.5x until the first "
       "change\r\n"},
      {[](const fs::path &p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       "Marker file:  a folder\r\n"},
  };
  for (const MarkerCase &c : cases) {
    SCOPED_TRACE(c.line);
    c.make(Marker());
    k6emu::Result r = Check();
    EXPECT_EQ(Normalize(r.Stdout).Text, std::string(kK6) + kReal + kOn +
                                            kAfterBoot + c.line + kMeasured +
                                            kFiles + kReady);
    EXPECT_EQ(r.ExitCode, 0);
    std::error_code ignored;
    fs::permissions(Marker(), fs::perms::owner_all, ignored);
    fs::remove_all(Marker());
  }
}

TEST_F(CheckerMachine, AnyArgumentGetsTheUsageAndTouchesNothing) {
  for (const char *tail : {" /?", " x", " =", "\t?"}) {
    SCOPED_TRACE(tail);
    k6emu::Result r = Check(tail);
    EXPECT_EQ(r.Stdout, GoldenOutput("zarmochk.exe-usage"));
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_TRUE(r.Trace.empty()) << Trace(r.Trace);
  }
}

// The word at each of a file's patch points, as the patch utility would
// write it for this base.
void PatchBase(const fs::path &file, std::initializer_list<uint32_t> offsets,
               uint16_t addend, uint16_t base) {
  std::string bytes = ReadFile(file);
  uint16_t word = base + addend;
  for (uint32_t offset : offsets) {
    bytes[offset] = char(word & 0xFF);
    bytes[offset + 1] = char(word >> 8);
  }
  WriteFile(file, bytes);
}

struct FilesCase {
  const char *name;
  std::function<void(const fs::path &drive, k6emu::Config &)> change;
  const char *files;    // the Files line's value
  const char *mismatch; // the Mismatch line's, or null
  const char *port;     // the Control port line
  int exitCode;
};

void PrintTo(const FilesCase &c, std::ostream *os) { *os << c.name; }

const uint16_t kPort = ZARMO_CONTROL_PORT - ZARMO_IO_BASE;

void PatchAll(const fs::path &drive, uint16_t base) {
  PatchBase(drive / "zarmoini.com", {ZARMOINI_BASE_WORD}, 1, base);
  PatchBase(drive / "zarmow.exe", {ZARMOW_OUT_WORD, ZARMOW_IN_WORD}, kPort,
            base);
  PatchBase(drive / "zarmowin.exe", {ZARMOWIN_OUT_WORD, ZARMOWIN_IN_WORD},
            kPort, base);
}

const FilesCase kFilesCases[] = {
    {"ZarmowPatchedAlone",
     [](const fs::path &d, k6emu::Config &) {
       PatchBase(d / "zarmow.exe", {ZARMOW_OUT_WORD, ZARMOW_IN_WORD}, kPort,
                 0x0100);
     },
     "ZARMOINI.COM FFF0, ZARMOW.EXE 0100, ZARMOWIN.EXE FFF0",
     "the files' bases differ", kAfterBoot, 3},
    {"OneWordOfZarmowPatched",
     [](const fs::path &d, k6emu::Config &) {
       PatchBase(d / "zarmow.exe", {ZARMOW_IN_WORD}, kPort, 0x0100);
     },
     "ZARMOINI.COM FFF0, ZARMOW.EXE FFF0, ZARMOWIN.EXE FFF0",
     "the files' bases differ", kAfterBoot, 3},
    {"AllPatchedButNotRebooted",
     [](const fs::path &d, k6emu::Config &) { PatchAll(d, 0x0100); },
     "ZARMOINI.COM 0100, ZARMOW.EXE 0100, ZARMOWIN.EXE 0100",
     "the files' base is not the block's", kAfterBoot, 3},
    // Without VCPI the port is read at the files' base.
    {"AllPatchedAndRebootedWithoutVcpi",
     [](const fs::path &d, k6emu::Config &c) {
       PatchAll(d, 0x0100);
       c.Power.Epmr = 0x0101;
       c.Cpu.Virtual86 = true;
     },
     "ZARMOINI.COM 0100, ZARMOW.EXE 0100, ZARMOWIN.EXE 0100", nullptr,
     "Control port: 0108 = 0000000A: code 0 = 4.5x, BDC 00b, SGTC 0, VIDC 0, "
     "VIDO 0Ah\r\n",
     0},
    {"ZarmowinMissing",
     [](const fs::path &d, k6emu::Config &) { fs::remove(d / "zarmowin.exe"); },
     "ZARMOINI.COM FFF0, ZARMOW.EXE FFF0, ZARMOWIN.EXE missing", nullptr,
     kAfterBoot, 0},
    {"ZarmowinCutShort",
     [](const fs::path &d, k6emu::Config &) {
       fs::resize_file(d / "zarmowin.exe", ZARMOWIN_IN_WORD + 1);
     },
     "ZARMOINI.COM FFF0, ZARMOW.EXE FFF0, ZARMOWIN.EXE too short", nullptr,
     kAfterBoot, 0},
    {"NoneThere",
     [](const fs::path &d, k6emu::Config &) {
       for (const char *name : {"zarmoini.com", "zarmow.exe", "zarmowin.exe"})
         fs::remove(d / name);
     },
     "ZARMOINI.COM missing, ZARMOW.EXE missing, ZARMOWIN.EXE missing", nullptr,
     kAfterBoot, 0},
};

class Files : public CheckerMachine,
              public ::testing::WithParamInterface<FilesCase> {};

INSTANTIATE_TEST_SUITE_P(Checker, Files, ::testing::ValuesIn(kFilesCases),
                         [](const auto &info) { return info.param.name; });

TEST_P(Files, ReadsTheBasesAtThePatchPoints) {
  GetParam().change(drive_, config_);
  k6emu::Result r = Check();
  std::string text = Normalize(r.Stdout).Text;
  std::string mode = config_.Cpu.Virtual86
                         ? "Mode:         virtual-8086, no VCPI\r\nI/O block: "
                           "   not read: no VCPI\r\n"
                         : std::string(kReal) + kOn;
  std::string expected = std::string(kK6) + mode + GetParam().port + kMarker +
                         kMeasured + "Files:        " + GetParam().files +
                         "\r\n";
  if (GetParam().mismatch)
    expected += std::string("Mismatch:     ") + GetParam().mismatch +
                "\r\nVerdict:      bases disagree: patch all three files "
                "alike with ZARMPTCH and reboot\r\n";
  else
    expected += kReady;
  EXPECT_EQ(text, expected);
  EXPECT_EQ(r.ExitCode, GetParam().exitCode);
}

} // namespace
} // namespace zarmo_test
