// zarmochk.exe as shipped: its lines and exit code in every mode the
// machine can be in, for every state of the marker file, and for the
// files beside it; the figures it measures are checked in clock_test.
#include <gtest/gtest.h>

#include <functional>

#include "tests/checker/checker_machine.h"
#include "tests/support/golden.h"

namespace zarmo_test {
namespace {

// The first line of output for a K6-2+ or K6-III+ whose L2 size does not tell the two apart. The
// texts from here on are whole lines with their CRLF, so a case's expected output is built by
// joining them in the order the program prints them.
const char kK6Line[] =
    "Processor:    AuthenticAMD family 5 model 13 stepping 0, "
    "a K6-2+ or K6-III+\r\n";
const char kRealLine[] = "Mode:         real mode\r\n";
const char kOnLine[] = "I/O block:    on at FFF0\r\n";
// The port is the base plus 8, so FFF0 gives FFF8. The low five bits of 0000000A are VIDO, and the
// three above them, the multiplier's code, are 0, which reads as 4.5x.
const char kAfterBootLine[] =
    "Control port: FFF8 = 0000000A: code 0 = 4.5x, BDC=00b SGTC=0 VIDC=0 "
    "VIDO=0Ah\r\n";
// A read from a port where no device answers gives all ones, and the program takes that value as
// no block at this address.
const char kNothingLine[] =
    "Control port: FFF8 = FFFFFFFF: nothing answers\r\n";
// CheckerMachine::SetUp puts the marker there, so this is the line of every case that leaves the
// file alone.
const char kMarkerLine[] =
    "Marker file:  present: the code reads 4.5x until the first change\r\n";
const char kAbsentLine[] = "Marker file:  absent\r\n";
// The # stands where Normalize took out the figure, so this matches only output that went through
// Normalize. It has no bus part, which needs a multiplier set since boot and no marker left.
const char kMeasuredLine[] = "Core clock:   # MHz measured\r\n";
const char kFilesLine[] =
    "Files:        ZARMOINI.COM FFF0, ZARMOW.EXE FFF0, ZARMOWIN.EXE FFF0\r\n";
// The drive holds no boot files.
const char kBootLines[] = "Boot:         C:\\CONFIG.SYS: missing\r\n"
                          "              C:\\AUTOEXEC.BAT: missing\r\n";
// Goes with exit code 0. One file missing or too short does not prevent it, as long as the bases
// that could be read agree with each other and with the block.
const char kReadyLine[] =
    "Verdict:      ready: the block is on at the files' base\r\n";
const char kNoK6Line[] =
    "Verdict:      not a K6-2+/K6-III+: the tools change nothing here\r\n";

// Without VCPI the register cannot be read, so the program judges the block only by what the
// control port answers.
const char kNoVcpiLines[] = "Mode:         virtual-8086, no VCPI\r\n"
                            "I/O block:    not read: no VCPI\r\n";
const char kOffWithoutVcpiLines[] =
    "Verdict:      block off at FFF0: no ZARMOINI.SYS above the memory "
    "manager,\r\n"
    "              or ZARMOINI.SYS was loaded with another base than the "
    "files'\r\n";

// FFF1 is the base FFF0 with the lowest bit set, which turns the block on. In the trace this read
// comes before the port's. Under VCPI the same read ends in PM0, so that case spells out its own
// text.
const char kReadEpmr[] = "RDMSR 0xC0000086 64 0x000000000000FFF1\n";
const char kReadPort[] = "IN    0xFFF8 32 0x0000000A\n";

// One state of the machine and all that the run must give for it. The output and the trace are
// compared whole, so a line or an access too many fails as surely as one missing.
struct Case {
  // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char *name;
  // Runs after SetUp, so it starts from real mode with the block on at FFF0 and the marker
  // present, and changes only what the case is about.
  std::function<void(k6emu::Config &)> machine;
  std::string lines;
  // In the two tables of this file, 0 is ready, 1 another processor, 2 block off, 3 bases that
  // disagree or lie below 0100, 4 a fault at level 0, and 5 none of the files found.
  int exitCode;
  // Each port and MSR access in order, one to a line; empty when none is recorded.
  std::string trace;
};

// GoogleTest finds this by the argument's type and prints the case's name, where it would
// otherwise dump the object's bytes.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// The first piece of each sum is made a std::string, as two character arrays cannot be joined with
// +.
const Case kModes[] = {
    {"RealMode", [](k6emu::Config &) {},
     std::string(kK6Line) + kRealLine + kOnLine + kAfterBootLine + kMarkerLine +
         kMeasuredLine + kFilesLine + kBootLines + kReadyLine,
     0, std::string(kReadEpmr) + kReadPort},
    {"Vcpi", [](k6emu::Config &c) { c.Cpu.Virtual86 = c.Vcpi = true; },
     std::string(kK6Line) + "Mode:         virtual-8086, VCPI server\r\n" +
         kOnLine + kAfterBootLine + kMarkerLine + kMeasuredLine + kFilesLine +
         kBootLines + kReadyLine,
     0,
     "RDMSR 0xC0000086 64 0x000000000000FFF1 PM0\n" + std::string(kReadPort)},
    {"VcpiRefused",
     [](k6emu::Config &c) {
       c.Cpu.Virtual86 = c.Vcpi = true;
       // The server is there but fails DE0Ch, the switch to protected mode. The register stays
       // unread, so the trace has no RDMSR, yet the port still answers at the files' base and the
       // verdict is ready.
       c.VcpiFail = k6emu::VcpiFailure::De0c;
     },
     std::string(kK6Line) +
         "Mode:         virtual-8086, VCPI server refused the switch\r\n" +
         "I/O block:    not read: VCPI server refused the switch\r\n" +
         kAfterBootLine + kMarkerLine + kMeasuredLine + kFilesLine +
         kBootLines + kReadyLine,
     0, kReadPort},
    // As after zarmoini.sys: the block on before the manager started.
    {"NoVcpi", [](k6emu::Config &c) { c.Cpu.Virtual86 = true; },
     std::string(kK6Line) + "Mode:         virtual-8086, no VCPI\r\n" +
         "I/O block:    not read: no VCPI\r\n" + kAfterBootLine + kMarkerLine +
         kMeasuredLine + kFilesLine + kBootLines + kReadyLine,
     0, kReadPort},
    {"NoVcpiBlockOff",
     [](k6emu::Config &c) {
       c.Cpu.Virtual86 = true;
       // A default power state replaces the one SetUp made: the register is 0, as the BlockOff
       // case's trace shows, so the block is off.
       c.Power = k6emu::PowerState();
     },
     std::string(kK6Line) + kNoVcpiLines + kNothingLine + kMarkerLine +
         kMeasuredLine + kFilesLine + kBootLines + kOffWithoutVcpiLines,
     2, "IN    0xFFF8 32 0xFFFFFFFF\n"},
    // ZARMOINI.SYS loaded with 0100 above a manager without VCPI, the
    // files at the shipped base: nothing answers there either.
    {"NoVcpiBlockOnElsewhere",
     [](k6emu::Config &c) {
       c.Cpu.Virtual86 = true;
       // Base 0100 with the on bit. The block's control port is then 0108, so the read at FFF8
       // gives all ones, just as with the block off. The program cannot tell the two apart without
       // the register, which is why the verdict names both causes.
       c.Power.Epmr = 0x0101;
     },
     std::string(kK6Line) + kNoVcpiLines + kNothingLine + kMarkerLine +
         kMeasuredLine + kFilesLine + kBootLines + kOffWithoutVcpiLines,
     2, "IN    0xFFF8 32 0xFFFFFFFF\n"},
    {"WindowsDosBox", [](k6emu::Config &c) { c.Windows = true; },
     std::string(kK6Line) + "Mode:         Windows DOS box\r\n" +
         "I/O block:    not read: Windows DOS box\r\n" + kAfterBootLine +
         kMarkerLine +
         "Core clock:   # MHz measured, approximate in a Windows DOS box\r\n" +
         kFilesLine + kBootLines + kReadyLine,
     0, kReadPort},
    {"WindowsDosBoxBlockOff",
     [](k6emu::Config &c) {
       // A DOS box is handled like a manager without VCPI: no RDMSR is tried and the port decides.
       // Only the mode, the clock line's remark and the wording of the verdict differ.
       c.Windows = true;
       c.Power = k6emu::PowerState();
     },
     std::string(kK6Line) + "Mode:         Windows DOS box\r\n" +
         "I/O block:    not read: Windows DOS box\r\n" + kNothingLine +
         kMarkerLine +
         "Core clock:   # MHz measured, approximate in a Windows DOS box\r\n" +
         kFilesLine + kBootLines +
         "Verdict:      block off at FFF0: ZARMOINI did not run at boot,\r\n"
         "              or ZARMOINI.SYS was loaded with another base than the "
         "files'\r\n",
     2, "IN    0xFFF8 32 0xFFFFFFFF\n"},
    // As after zarmo, which leaves the block off.
    {"BlockOff", [](k6emu::Config &c) { c.Power = k6emu::PowerState(); },
     std::string(kK6Line) + kRealLine + "I/O block:    off\r\n" + kNothingLine +
         kMarkerLine + kMeasuredLine + kFilesLine + kBootLines +
         "Verdict:      block off: ZARMOINI did not run at boot: no boot file "
         "starts it;\r\n"
         "              ZARMOSET /I puts it in\r\n",
     2, "RDMSR 0xC0000086 64 0x0000000000000000\nIN    0xFFF8 32 0xFFFFFFFF\n"},
    {"K6TwoWithoutPlus",
     [](k6emu::Config &c) {
       // Model 8 lacks the register, so no RDMSR may appear in the trace. The processor decides
       // the verdict before the block does: exit code 1, not 2, although nothing answers at the
       // port.
       c.Cpu.Model = 8;
       c.Power = k6emu::PowerState();
     },
     "Processor:    AuthenticAMD family 5 model 8 stepping 0, not a "
     "K6-2+/K6-III+\r\n" +
         std::string(kRealLine) +
         "I/O block:    not read: not a K6-2+/K6-III+\r\n" + kNothingLine +
         kMarkerLine + kMeasuredLine + kFilesLine + kBootLines + kNoK6Line,
     1, "IN    0xFFF8 32 0xFFFFFFFF\n"},
    // CPUID and RDTSC fault on this machine: the run ends with its code.
    {"NoCpuid",
     [](k6emu::Config &c) {
       // Without Is386 this machine is reported as a 486. With no CPUID there is no sign of a
       // time-stamp counter either, so the clock line gives a reason in place of a figure.
       c.Cpu.HasCpuid = false;
       c.Power = k6emu::PowerState();
     },
     "Processor:    a 486 without CPUID, not a K6-2+/K6-III+\r\n" +
         std::string(kRealLine) +
         "I/O block:    not read: not a K6-2+/K6-III+\r\n" + kNothingLine +
         kMarkerLine +
         "Core clock:   not measurable: no time-stamp counter\r\n" +
         kFilesLine + kBootLines + kNoK6Line,
     1, "IN    0xFFF8 32 0xFFFFFFFF\n"},
    // A processor whose signature passes the suite's check but whose RDMSR
    // of the register faults, at level 0: the run ends with the fault's
    // line and its exit code, and no verdict.
    {"FaultAtLevel0",
     [](k6emu::Config &c) {
       c.Cpu.Virtual86 = c.Vcpi = true;
       // The low four bits of 0x1D are 13, so the Processor line is the same as a real K6-2+'s.
       // The faulting RDMSR leaves no entry, hence the empty trace.
       c.Cpu.Model = 0x1D;
     },
     std::string(kK6Line) + "VCPI: fault at level 0\r\n", 4, ""},
    // A 386 under a VCPI manager: no CPUID, no RDTSC, no level 0 asked for.
    {"A386UnderVcpi",
     [](k6emu::Config &c) {
       c.Cpu.Is386 = true;
       c.Cpu.HasCpuid = false;
       // The server would grant the switch to level 0, but the processor check comes first: the
       // trace holds the port read alone.
       c.Cpu.Virtual86 = c.Vcpi = true;
       c.Power = k6emu::PowerState();
     },
     "Processor:    a 386 without CPUID, not a K6-2+/K6-III+\r\n"
     "Mode:         virtual-8086, VCPI server\r\n"
     "I/O block:    not read: not a K6-2+/K6-III+\r\n" +
         std::string(kNothingLine) + kMarkerLine +
         "Core clock:   not measurable: no time-stamp counter\r\n" +
         kFilesLine + kBootLines + kNoK6Line,
     1, "IN    0xFFF8 32 0xFFFFFFFF\n"},
};

// Joins the emulated machine to the table: GetParam gives each test its own Case, on a machine
// that SetUp has made afresh.
class Modes : public CheckerMachine,
              public ::testing::WithParamInterface<Case> {};

INSTANTIATE_TEST_SUITE_P(Checker, Modes, ::testing::ValuesIn(kModes),
                         [](const auto &info) { return info.param.name; });

TEST_P(Modes, GivesItsLinesAndExitCode) {
  // Must come before Check, which runs the program on config_ as it stands then.
  GetParam().machine(config_);
  // Besides returning the result, Check fails the test on any write to a port or MSR and on any
  // change to the marker, so every case covers those too.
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
      {[](const fs::path &p) { fs::remove(p); }, kAbsentLine},
      {[](const fs::path &p) { WriteFile(p, "boot", 0444); },
       "Marker file:  read-only: the code reads 4.5x until the first "
       "change\r\n"},
      {[](const fs::path &p) {
         // SetUp's marker is a file of the same name, and a folder cannot be created until it is
         // gone.
         fs::remove(p);
         fs::create_directory(p);
       },
       "Marker file:  a folder\r\n"},
  };
  for (const MarkerCase &c : cases) {
    SCOPED_TRACE(c.line);
    // The first case removes the marker that SetUp made; the later ones start with none, since the
    // end of each round clears it away.
    c.make(Marker());
    k6emu::Result r = Check();
    // With the marker absent the clock line still has no bus figure here, because the port holds
    // its boot value and no multiplier has been set.
    EXPECT_EQ(Normalize(r.Stdout).Text, std::string(kK6Line) + kRealLine +
                                            kOnLine + kAfterBootLine + c.line +
                                            kMeasuredLine + kFilesLine +
                                            kBootLines + kReadyLine);
    EXPECT_EQ(r.ExitCode, 0);
    std::error_code ignored;
    // Lifts the read-only state, which can keep a file from being deleted on some hosts. The error
    // is ignored because the first case leaves nothing to change.
    fs::permissions(Marker(), fs::perms::owner_all, ignored);
    // Takes a file or a folder alike, and does not fail when there is neither.
    fs::remove_all(Marker());
  }
}

// After zarmow 5 the port shows 5.0x: a marker still there contradicts it
// no longer, and the bus figure, which needs the multiplier in force, comes
// only where the tools deleted the marker.
TEST_F(CheckerMachine, AfterAChangeTheMarkerLineAgreesWithThePort) {
  struct ChangeCase {
    // What happens to the marker before zarmow runs, and between that run and zarmochk's.
    std::function<void()> before, after;
    const char *marker, *clock;
  };
  const auto none = [] {};
  // The three ends a change can have: no marker left, a read-only marker that zarmow leaves in
  // place, and a marker put back after the change. Only the first gets a bus figure.
  const ChangeCase cases[] = {
      {none, none, kAbsentLine,
       "Core clock:   # MHz measured, bus # MHz at 5.0x\r\n"},
      {[this] { WriteFile(Marker(), "boot", 0444); }, none,
       "Marker file:  read-only, yet a multiplier has been set since boot\r\n",
       kMeasuredLine},
      {none, [this] { PutMarker("again"); },
       "Marker file:  present, yet a multiplier has been set since boot\r\n",
       kMeasuredLine},
  };
  for (const ChangeCase &c : cases) {
    SCOPED_TRACE(c.marker);
    std::error_code ignored;
    fs::permissions(Marker(), fs::perms::owner_all, ignored);
    fs::remove_all(Marker());
    // What zarmow sets stays in the machine for the next run, as the check below relies on, so
    // each round has to go back to the boot state.
    config_.Power = AfterInitializer();
    c.before();
    // Run directly, as Check forbids the port writes that zarmow makes. If it fails, the lines
    // below would mean nothing, so the test stops here.
    ASSERT_EQ(Run("zarmow.exe", " 5").ExitCode, 0);
    c.after();
    k6emu::Result r = Check();
    // 0000122A from the low end: five bits 0Ah for VIDO, three bits 001 for code 1, two bits 10
    // for BDC, VIDC clear, and bit 12 set, which makes SGTC 1.
    EXPECT_EQ(Normalize(r.Stdout).Text,
              std::string(kK6Line) + kRealLine + kOnLine +
                  "Control port: FFF8 = 0000122A: code 1 = 5.0x, BDC=10b "
                  "SGTC=1 VIDC=0 VIDO=0Ah\r\n" +
                  c.marker + c.clock + kFilesLine + kBootLines + kReadyLine);
  }
}

// The tails cover a known switch, a plain word, a lone delimiter character and a tab in place of
// the blank.
TEST_F(CheckerMachine, AnyArgumentGetsTheUsageAndTouchesNothing) {
  for (const char *tail : {" /?", " x", " =", "\t?"}) {
    SCOPED_TRACE(tail);
    k6emu::Result r = Check(tail);
    EXPECT_EQ(r.Stdout, GoldenOutput("zarmochk.exe-usage"));
    EXPECT_EQ(r.ExitCode, 0);
    // Check alone would let reads pass; here even those are ruled out, so the arguments must be
    // looked at before the hardware.
    EXPECT_TRUE(r.Trace.empty()) << Trace(r.Trace);
  }
}

// The word at each of a file's patch points, as the patch utility would
// write it for this base.
void PatchBase(const fs::path &file, std::initializer_list<uint32_t> offsets,
               uint16_t addend, uint16_t base) {
  std::string bytes = ReadFile(file);
  // The sum is kept to 16 bits. With addend 8, base 0100 gives 0108 and FFF0 gives FFF8; with
  // addend 1, base 0100 gives 0101.
  uint16_t word = base + addend;
  for (uint32_t offset : offsets) {
    // Low byte first, as the processor reads a word: 0108 is stored as 08 01. Both bytes must lie
    // inside the file, as nothing here lengthens it.
    bytes[offset] = char(word & 0xFF);
    bytes[offset + 1] = char(word >> 8);
  }
  WriteFile(file, bytes);
}

// 8, from FFF8 less FFF0. ZARMOW and ZARMOWIN hold the control port itself, not the base, so their
// words are the base plus this.
const uint16_t kPortOffset = ZARMO_CONTROL_PORT - ZARMO_IO_BASE;

// The file holds the port twice, once for writing and once for reading, and both must be changed
// for it to count as patched.
void PatchZarmow(const fs::path &folder, uint16_t base) {
  PatchBase(folder / "zarmow.exe", {ZARMOW_OUT_WORD, ZARMOW_IN_WORD},
            kPortOffset, base);
}

void PatchZarmowin(const fs::path &folder, uint16_t base) {
  PatchBase(folder / "zarmowin.exe", {ZARMOWIN_OUT_WORD, ZARMOWIN_IN_WORD},
            kPortOffset, base);
}

void PatchAll(const fs::path &folder, uint16_t base) {
  // The word here is the register's value, the base with its on bit, so the addend is 1 and not
  // the port's offset.
  PatchBase(folder / "zarmoini.com", {ZARMOINI_BASE_WORD}, 1, base);
  PatchZarmow(folder, base);
  PatchZarmowin(folder, base);
}

// The K6-2+ and the K6-III+ share their signature; the L2 size that CPUID
// 8000_0006h gives tells them apart, where the processor gives it.
TEST_F(CheckerMachine, TellsTheTwoApartByTheirL2) {
  // With 0, or with no extended leaves, the size decides nothing and the line has to name both
  // processors.
  const struct {
    int l2Kib; // -1: no extended leaves
    const char *name;
  } kCaches[] = {{128, "a K6-2+"},
                 {256, "a K6-III+"},
                 {0, "a K6-2+ or K6-III+"},
                 {-1, "a K6-2+ or K6-III+"}};
  for (const auto &c : kCaches) {
    SCOPED_TRACE(c.l2Kib);
    config_.Cpu.L2Kib = c.l2Kib;
    k6emu::Result r = Check();
    // Compares the first line alone, its line end included. Were there no line end, find would
    // give npos, adding 1 would make it 0, and the empty string would fail the comparison.
    EXPECT_EQ(r.Stdout.substr(0, r.Stdout.find('\n') + 1),
              std::string("Processor:    AuthenticAMD family 5 model 13 "
                          "stepping 0, ") +
                  c.name + "\r\n");
    EXPECT_EQ(r.ExitCode, 0);
  }
}

// zarmochk reads the files beside itself, wherever the current directory
// is: in C:\ZARMO, run from C:\WORK, with unpatched copies in both C:\ and
// C:\WORK that it must not read.
TEST_F(CheckerMachine, ReadsTheFilesInItsOwnFolder) {
  const fs::path folder = drive_ / "zarmo", work = drive_ / "work";
  fs::create_directories(folder);
  fs::create_directories(work);
  for (const char *name :
       {"zarmoini.com", "zarmow.exe", "zarmowin.exe", "zarmochk.exe"}) {
    fs::copy_file(DistFile(name), folder / name);
    fs::copy_file(DistFile(name), work / name);
  }
  // Only this copy gets another base, so 0100 in the output shows which folder was read; any other
  // copy would give FFF0.
  PatchZarmow(folder, 0x0100);
  config_.CurrentDir = work.string();
  // Check runs the program in the root of the drive, so this test has to call Run itself.
  k6emu::Result r = Run("zarmo/zarmochk.exe", "");
  ASSERT_EQ(r.Outcome, k6emu::Outcome::Exited) << r.Message;
  EXPECT_NE(r.Stdout.find("Files:        ZARMOINI.COM FFF0, ZARMOW.EXE 0100, "
                          "ZARMOWIN.EXE FFF0\r\n"),
            std::string::npos)
      << r.Stdout;
  // ZARMOW.EXE at 0100 beside two files at FFF0 is a disagreement, which ends with 3.
  EXPECT_EQ(r.ExitCode, 3);
}

// A change to the files, the machine or both, and the parts of the output that depend on it. The
// test fills in the rest.
struct FilesCase {
  const char *name;
  // Given the root of drive C:, where SetUp put the three files, and the machine's settings.
  std::function<void(const fs::path &drive, k6emu::Config &)> change;
  std::string files;   // the Files line's value, and any line under it
  const char *port;    // the Control port line
  std::string verdict; // the lines after the Files line
  int exitCode;
};

void PrintTo(const FilesCase &c, std::ostream *os) { *os << c.name; }

// The caller gives the reason without a line end; it is added here, before the verdict.
std::string Disagree(const std::string &mismatch) {
  return "Mismatch:     " + mismatch +
         "\r\nVerdict:      bases disagree: patch all three files alike with "
         "ZARMPTCH\r\n              and reboot\r\n";
}

// This comes ahead of a disagreement: with ZARMOWIN.EXE alone at 00F0 the bases differ too, yet no
// Mismatch line is printed.
const char kLowBaseLines[] =
    "Verdict:      the tools refuse a base below 0100: patch again with\r\n"
    "              ZARMPTCH, with a base of 0100 or above, and reboot\r\n";

const FilesCase kFilesCases[] = {
    {"ZarmowPatchedAlone",
     [](const fs::path &d, k6emu::Config &) { PatchZarmow(d, 0x0100); },
     "ZARMOINI.COM FFF0, ZARMOW.EXE 0100, ZARMOWIN.EXE FFF0", kAfterBootLine,
     Disagree("the files' bases differ"), 3},
    {"ZarmowinPatchedAlone",
     [](const fs::path &d, k6emu::Config &) { PatchZarmowin(d, 0x0100); },
     "ZARMOINI.COM FFF0, ZARMOW.EXE FFF0, ZARMOWIN.EXE 0100", kAfterBootLine,
     Disagree("the files' bases differ"), 3},
    {"OneWordOfZarmowPatched",
     [](const fs::path &d, k6emu::Config &) {
       // The writing word keeps FFF8, and the Files line still shows FFF0 for ZARMOW.EXE. The
       // half-patched file therefore shows up only in the Mismatch line.
       PatchBase(d / "zarmow.exe", {ZARMOW_IN_WORD}, kPortOffset, 0x0100);
     },
     "ZARMOINI.COM FFF0, ZARMOW.EXE FFF0, ZARMOWIN.EXE FFF0", kAfterBootLine,
     Disagree("the files' bases differ"), 3},
    {"AllPatchedButNotRebooted",
     [](const fs::path &d, k6emu::Config &) { PatchAll(d, 0x0100); },
     "ZARMOINI.COM 0100, ZARMOW.EXE 0100, ZARMOWIN.EXE 0100", kAfterBootLine,
     Disagree("the files' base is not the block's"), 3},
    // Without VCPI the port is read at the files' base.
    {"AllPatchedAndRebootedWithoutVcpi",
     [](const fs::path &d, k6emu::Config &c) {
       PatchAll(d, 0x0100);
       // The block at 0100 with its on bit, as if rebooted after the patch. Without VCPI the
       // answer at 0108 is the only evidence, and it is enough for ready.
       c.Power.Epmr = 0x0101;
       c.Cpu.Virtual86 = true;
     },
     "ZARMOINI.COM 0100, ZARMOW.EXE 0100, ZARMOWIN.EXE 0100",
     "Control port: 0108 = 0000000A: code 0 = 4.5x, BDC=00b SGTC=0 VIDC=0 "
     "VIDO=0Ah\r\n",
     kReadyLine, 0},
    // A base over the system board's ports: named under the files, and
    // never read there, where the register does not show the block.
    {"AllPatchedBelow0100WithoutVcpi",
     [](const fs::path &d, k6emu::Config &c) {
       // The control port would be 0028. Check fails on any port read below 0100, so this case
       // also proves that the program holds back.
       PatchAll(d, 0x0020);
       c.Cpu.Virtual86 = true;
     },
     "ZARMOINI.COM 0020, ZARMOW.EXE 0020, ZARMOWIN.EXE 0020\r\n"
     "              0020 lies below 0100, among the system board's ports",
     "Control port: not read: base 0020 is below 0100\r\n", kLowBaseLines, 3},
    {"ZarmowinPatchedTo00F0",
     [](const fs::path &d, k6emu::Config &) { PatchZarmowin(d, 0x00F0); },
     "ZARMOINI.COM FFF0, ZARMOW.EXE FFF0, ZARMOWIN.EXE 00F0\r\n"
     "              00F0 lies below 0100, among the system board's ports",
     kAfterBootLine, kLowBaseLines, 3},
    {"ZarmowinMissing",
     [](const fs::path &d, k6emu::Config &) { fs::remove(d / "zarmowin.exe"); },
     "ZARMOINI.COM FFF0, ZARMOW.EXE FFF0, ZARMOWIN.EXE missing", kAfterBootLine,
     kReadyLine, 0},
    {"ZarmowinCutShort",
     [](const fs::path &d, k6emu::Config &) {
       // Leaves the first byte of the two-byte word and cuts off the second, the shortest cut that
       // makes the word unreadable.
       fs::resize_file(d / "zarmowin.exe", ZARMOWIN_IN_WORD + 1);
     },
     "ZARMOINI.COM FFF0, ZARMOW.EXE FFF0, ZARMOWIN.EXE too short",
     kAfterBootLine, kReadyLine, 0},
    {"NoneThere",
     [](const fs::path &d, k6emu::Config &) {
       // With no file to compare, the block being on is not enough for ready: the exit code is 5.
       for (const char *name : {"zarmoini.com", "zarmow.exe", "zarmowin.exe"})
         fs::remove(d / name);
     },
     "ZARMOINI.COM missing, ZARMOW.EXE missing, ZARMOWIN.EXE missing",
     kAfterBootLine,
     "Verdict:      the block is on at FFF0, but none of the files was "
     "found\r\n"
     "              to check against it: keep ZARMOCHK.EXE beside them\r\n",
     5},
};

class Files : public CheckerMachine,
              public ::testing::WithParamInterface<FilesCase> {};

INSTANTIATE_TEST_SUITE_P(Checker, Files, ::testing::ValuesIn(kFilesCases),
                         [](const auto &info) { return info.param.name; });

TEST_P(Files, ReadsTheBasesAtThePatchPoints) {
  // Must come first: the mode's lines below are chosen from config_ as the case has left it.
  GetParam().change(drive_, config_);
  k6emu::Result r = Check();
  // The table has two kinds of machine, real mode and a manager without VCPI. A case with VCPI or
  // Windows would need its own lines here.
  std::string mode = config_.Cpu.Virtual86 ? std::string(kNoVcpiLines)
                                           : std::string(kRealLine) + kOnLine;
  EXPECT_EQ(Normalize(r.Stdout).Text,
            kK6Line + mode + GetParam().port + kMarkerLine + kMeasuredLine +
                "Files:        " + GetParam().files + "\r\n" + kBootLines +
                GetParam().verdict);
  EXPECT_EQ(r.ExitCode, GetParam().exitCode);
}

} // namespace
} // namespace zarmo_test
