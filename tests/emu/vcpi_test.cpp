// The memory manager and its VCPI server (emu/vcpi/vcpi.cpp), on vcpi.com, a
// client that makes two round trips to protected mode at level 0 and runs
// the multiplier bracket there: the answers of each kind of manager, the
// switch run by unicorn, and each client fault the server must catch.
#include <gtest/gtest.h>

#include <regex>

#include "tests/emu/emu_support.h"

namespace {

using namespace emu_test;
using k6emu::CpuMode;
using k6emu::VcpiFailure;

// What FormatTrace prints for one bracket run in real mode: the write to EPMR, then the port write
// made with interrupts off, the cache disabled and flushed. There is no PM tag, because only
// protected-mode accesses get one.
const char kRealBracket[] = "WRMSR 0xC0000086 64 0x000000000000FFF1\n"
                            "OUT   0xFFF8 32 0x0000126A IF=0 CD=1 flushed=1\n";
// The same two accesses made at level 0. The tag follows the value and comes before the IF, CD and
// flushed fields. One copy is one round trip, so a full run of vcpi.com is compared with two
// copies.
const char kLevel0Bracket[] =
    "WRMSR 0xC0000086 64 0x000000000000FFF1 PM0\n"
    "OUT   0xFFF8 32 0x0000126A PM0 IF=0 CD=1 flushed=1\n";

// Each manager is one a client may meet; kBusyTss is a VCPI server that
// leaves the client's TSS busy.
enum Manager { kNone, kEmsOnly, kVcpi, kWindows, kNoEms, kBusyTss };

// Turns a manager into the emulator's switches. kNone leaves them all off, which is real mode. The
// two managers without VCPI ask for virtual-8086 mode themselves; with Vcpi set the client runs in
// that mode without it, as RecordsTheModeAndLevelOfEachAccess checks.
Config Machine(Manager manager) {
  Config config;
  config.Cpu.Virtual86 = manager == kEmsOnly || manager == kNoEms;
  config.Vcpi = manager == kVcpi || manager == kBusyTss;
  // A busy-TSS server is still a VCPI server, so kBusyTss sets this flag on top of Vcpi and not in
  // place of it.
  config.VcpiBusyTss = manager == kBusyTss;
  config.Windows = manager == kWindows;
  config.NoEms = manager == kNoEms;
  return config;
}

// ------------------------------------------------ what each manager answers

struct AnswerCase {
  const char *name;
  Manager manager;
  // The one VCPI call the server refuses, or None. Both refusal rows expect the client to print
  // the call's number and exit with 80h.
  VcpiFailure fail;
  bool busMaster;
  const char *stdoutText;
  int exitCode;
  // Round trips the emulator counted. A refused DE0Ch leaves it at 0, since the switch did not
  // take place.
  unsigned trips;
  // The whole expected trace. It is a std::string because the VCPI rows join two brackets, and it
  // is empty where the client must give up before touching the multiplier.
  std::string trace;
};

class Answers : public ::testing::TestWithParam<AnswerCase> {};

// Runs the same vcpi.com under each row's manager, so that only the configuration differs. The
// outcome is asserted first, because the output, exit code and registers checked below are those
// of a program that ended by itself.
TEST_P(Answers, Run) {
  const AnswerCase &c = GetParam();
  Config config = Machine(c.manager);
  config.VcpiFail = c.fail;
  config.BusMaster = c.busMaster;
  Result r = RunFixture("vcpi.com", "", config);
  ASSERT_EQ(OutcomeName(r.Outcome), "Exited") << r.Message;
  EXPECT_EQ(r.Stdout, c.stdoutText);
  EXPECT_EQ(r.ExitCode, c.exitCode);
  EXPECT_EQ(r.VcpiTrips, c.trips);
  // The comparison is exact, so an extra access, a missing one or a change of order fails the row.
  EXPECT_EQ(k6emu::FormatTrace(r.Trace), c.trace);
  // Each trip leaves CR0 and the system flags as they were before it.
  EXPECT_EQ(r.Cr0, k6emu::kEntryCr0);
  const uint32_t kSystemFlags = 0x3700; // IOPL, DF, IF, TF
  // Only the masked bits are compared: 3000h for IOPL, 400h for DF, 200h for IF and 100h for TF
  // make 3700h. The arithmetic flags depend on the client's last instructions and may differ.
  EXPECT_EQ(r.Flags & kSystemFlags, k6emu::kEntryFlags & kSystemFlags);
}

// Two trips are expected just where both brackets run at level 0. The real-mode row has a trace
// but no trips, and the rows that give up have neither. The bus master row expects the same trace
// as the plain VCPI row.
const AnswerCase kAnswerCases[] = {
    {"real mode: the bracket runs directly", kNone, VcpiFailure::None, false,
     "real mode\r\n", 0, 0, kRealBracket},
    {"VCPI: two round trips to level 0", kVcpi, VcpiFailure::None, false,
     "done\r\n", 0, 2, std::string(kLevel0Bracket) + kLevel0Bracket},
    {"VCPI: the bracket is safe from a bus master", kVcpi, VcpiFailure::None,
     true, "done\r\n", 0, 2, std::string(kLevel0Bracket) + kLevel0Bracket},
    {"EMS without VCPI: DE00h is not supported", kEmsOnly, VcpiFailure::None,
     false, "DE00\r\n", 0x84, 0, ""},
    {"Windows DOS box: found before any VCPI call", kWindows, VcpiFailure::None,
     false, "Windows\r\n", 1, 0, ""},
    {"no EMS driver: a null INT 67h vector", kNoEms, VcpiFailure::None, false,
     "no EMS\r\n", 2, 0, ""},
    {"DE01h refused", kVcpi, VcpiFailure::De01, false, "DE01\r\n", 0x80, 0, ""},
    {"DE0Ch refused", kVcpi, VcpiFailure::De0c, false, "DE0C\r\n", 0x80, 0, ""},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AnswerCase. Without it a failure would show the struct as raw bytes.
void PrintTo(const AnswerCase &c, std::ostream *os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Managers, Answers, ::testing::ValuesIn(kAnswerCases),
                         [](const auto &info) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter's name, and these names hold spaces and colons. The results
                           // must also stay different from one another within the suite.
                           return Safe(info.param.name);
                         });

// Each access records where it was made (real mode, the DOS box, level
// 0), because the trace prints the level of a protected-mode access.
TEST(VcpiTrace, RecordsTheModeAndLevelOfEachAccess) {
  Result v86 = RunScript(Machine(kVcpi), "i1 80").result;
  // An assertion and not an expectation, because the next lines index the first access and an
  // empty trace would be read out of bounds.
  ASSERT_EQ(v86.Trace.size(), 1u) << v86.Message;
  EXPECT_EQ(v86.Trace[0].Mode, CpuMode::Virtual86);
  // Virtual-8086 code runs at privilege level 3 by definition, while real mode counts as level 0.
  // The level alone therefore cannot tell real mode from the client's level 0 code, and the mode
  // is checked with it.
  EXPECT_EQ(v86.Trace[0].Cpl, 3);
  Result real = RunScript(Machine(kNone), "i1 80").result;
  ASSERT_EQ(real.Trace.size(), 1u) << real.Message;
  EXPECT_EQ(real.Trace[0].Mode, CpuMode::Real);
  EXPECT_EQ(real.Trace[0].Cpl, 0);
  Result level0 = RunFixture("vcpi.com", "", Machine(kVcpi));
  // Two trips with two accesses each. Without the size check an empty trace would pass the loop
  // below.
  ASSERT_EQ(level0.Trace.size(), 4u) << level0.Message;
  for (const k6emu::Access &access : level0.Trace) {
    EXPECT_EQ(access.Mode, CpuMode::Protected);
    EXPECT_EQ(access.Cpl, 0);
  }
}

// Formats a trace built by hand, without running the emulator, so the printed form is checked
// apart from the recording.
TEST(VcpiTrace, TagsOnlyProtectedModeAccesses) {
  std::vector<k6emu::Access> trace = {
      {AccessKind::Wrmsr, 0xC0000086, 64, 0xFFF1},
      {AccessKind::In, 0x80, 8, 0xFF},
      {AccessKind::Out, 0xFFF8, 32, 0x126A},
      {AccessKind::In, 0x80, 8, 0xFF}};
  trace[0].Mode = CpuMode::Protected;
  // Level 3 here must still print no tag: the mode decides whether there is one, and the level
  // only supplies its digit, as the last access with PM3 shows.
  trace[1].Mode = CpuMode::Virtual86;
  trace[1].Cpl = 3;
  trace[2].Mode = CpuMode::Protected;
  // Transition brings out the three state fields. InterruptsOff prints as IF=0, and the two fields
  // left unset print as CD=0 and flushed=0. The last access has no Transition and so ends at its
  // tag.
  trace[2].Transition = trace[2].InterruptsOff = true;
  trace[3].Mode = CpuMode::Protected;
  trace[3].Cpl = 3;
  EXPECT_EQ(k6emu::FormatTrace(trace),
            "WRMSR 0xC0000086 64 0x000000000000FFF1 PM0\n"
            "IN    0x0080 8 0xFF\n"
            "OUT   0xFFF8 32 0x0000126A PM0 IF=0 CD=0 flushed=0\n"
            "IN    0x0080 8 0xFF PM3\n");
}

// -------------------------------------------------- the client's faults

struct FaultCase {
  // It gives the file name too: IFON runs vcpi-IFON.com. It also serves unchanged as the test's
  // name, so it may hold only letters, digits and underscores and must be unique.
  const char *fault; // the fixture's --defsym
  Manager manager;
  Outcome outcome;
  const char *message; // a regular expression found in it
  // Trips completed before the fault. The default suits a fault in the first trip or before it;
  // BUSY fails at the second DE0Ch and so has 1, and AFTER fails once both trips are done and has
  // 2.
  unsigned trips = 0;
};

class ClientFault : public ::testing::TestWithParam<FaultCase> {};

// Builds the fixture's name from the row and runs it on the row's manager. All three checks are
// expectations, so a wrong outcome still shows whether the message and the trip count were right.
// The message is searched, not matched whole, so a row that cares about its start or end needs its
// own anchors.
TEST_P(ClientFault, IsCaughtByName) {
  const FaultCase &c = GetParam();
  Result r = RunFixture(std::string("vcpi-") + c.fault + ".com", "",
                        Machine(c.manager));
  EXPECT_EQ(OutcomeName(r.Outcome), OutcomeName(c.outcome)) << r.Message;
  EXPECT_TRUE(std::regex_search(r.Message, std::regex(c.message))) << r.Message;
  EXPECT_EQ(r.VcpiTrips, c.trips);
}

// The numbers follow from the processor's formats. Page-table entry 110h maps linear 110h * 1000h
// = 110000h, which is the address in 00110007h. TR 0038h names the descriptor at bytes 38h to 3Fh,
// so a GDT limit of 37h ends just before it. In a selector the low two bits are the RPL, so 0023h
// has RPL 3, and bit 2 picks the LDT, so 0024h points there. Parentheses in a message are escaped
// because the rows are regular expressions.
const FaultCase kFaultCases[] = {
    // These faults are found at DE0Ch, still in virtual-8086 mode.
    {"IFON", kVcpi, Outcome::ServerFault,
     "^DE0Ch at 0800:[0-9A-F]{4}: interrupts on: the first one in protected "
     "mode resets the machine"},
    {"BUSY", kBusyTss, Outcome::ServerFault,
     "TR 0038h is a busy TSS \\(type Bh\\), on which LTR faults", 1},
    {"NODE01", kVcpi, Outcome::ServerFault, "no DE01h before it"},
    {"HIGH", kVcpi, Outcome::ServerFault,
     "the structure at ESI 0x00100000 is not in the first megabyte"},
    {"CR3", kVcpi, Outcome::ServerFault, "is not page aligned"},
    {"NODIR", kVcpi, Outcome::ServerFault,
     "page-directory entry 0 is not present"},
    {"NOPTE", kVcpi, Outcome::ServerFault,
     "page-table entry 110h is 0x00000000, not DE01h's 0x00110007"},
    {"SLOTS", kVcpi, Outcome::ServerFault,
     "the server's descriptors at GDT offset 08h were changed"},
    {"GDTLIM", kVcpi, Outcome::ServerFault,
     "the GDT limit 0037h does not reach TR 0038h"},
    {"RPL", kVcpi, Outcome::ServerFault, "CS 0023h has RPL 3, not 0"},
    {"DPL", kVcpi, Outcome::ServerFault,
     "CS 0020h is not a present code segment of DPL 0"},
    {"TSS16", kVcpi, Outcome::ServerFault,
     "TR 0038h is not an available 32-bit TSS"},
    {"NONMI", kVcpi, Outcome::ServerFault,
     "the IDT has no valid gate for vector 2"},
    {"SLOTSAT", kVcpi, Outcome::ServerFault,
     "the server's descriptors \\(DE01h's DS:SI, linear 0x[0-9A-F]{8}\\) are "
     "not three slots of the GDT"},
    {"CR3HIGH", kVcpi, Outcome::ServerFault,
     "CR3 0x00100000 is not in the first megabyte"},
    {"DIRHIGH", kVcpi, Outcome::ServerFault,
     "page-directory entry 0 \\(0x00100007\\) is not in the first megabyte"},
    {"GDTHIGH", kVcpi, Outcome::ServerFault,
     "the GDT or IDT is not in the first megabyte"},
    {"LDT", kVcpi, Outcome::ServerFault, "LDTR 0038h is not a present LDT"},
    {"EIPLIM", kVcpi, Outcome::ServerFault,
     "EIP 0x0001[0-9A-F]{4} is beyond CS's limit"},
    {"LDTCS", kVcpi, Outcome::ServerFault, "CS 0024h points into the LDT"},
    {"ALIGN", kVcpi, Outcome::ServerFault,
     "is not a 4 KiB-aligned page in the first megabyte"},
    // These faults happen in protected mode.
    {"STI", kVcpi, Outcome::ServerFault, "interrupts on in protected mode"},
    {"INT21", kVcpi, Outcome::ServerFault,
     "^the machine reset: INT 21h in protected mode at 0020:[0-9A-F]{4}$"},
    {"UD2", kVcpi, Outcome::ServerFault,
     "^the machine reset: #UD \\(invalid opcode\\) in protected mode at "
     "0020:[0-9A-F]{4}"},
    {"PG", kVcpi, Outcome::ServerFault, "clears PE or PG in protected mode"},
    // These faults are in the far call back to the server.
    {"CALL16", kVcpi, Outcome::ServerFault,
     "^the machine reset: #GP \\(general protection\\) in protected mode at "
     "0020:[0-9A-F]{4}: a 16-bit far call"},
    {"JMP", kVcpi, Outcome::ServerFault, "not by a 32-bit far call"},
    {"ESP", kVcpi, Outcome::ServerFault,
     "is not a frame in the first megabyte"},
    {"EIP", kVcpi, Outcome::ServerFault,
     "the frame's EIP 0x0001[0-9A-F]{4} is not a virtual-8086 value"},
    {"AX", kVcpi, Outcome::ServerFault, "AX=DE0Dh, not DE0Ch"},
    {"DS16", kVcpi, Outcome::ServerFault, "DS 0028h is not flat"},
    // These faults come before any VCPI call, or after the trips.
    {"ASKWIN", kWindows, Outcome::ServerFault,
     "asked a Windows DOS box for VCPI \\(INT 67h AX=DE00h"},
    {"NULLCALL", kNoEms, Outcome::Hang,
     "the machine hung at 0000:0000: code ran in the interrupt table"},
    {"AFTER", kVcpi, Outcome::CpuFault,
     "privileged instruction in virtual-8086 mode", 2},
};

void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.fault; }

INSTANTIATE_TEST_SUITE_P(Vcpi, ClientFault, ::testing::ValuesIn(kFaultCases),
                         [](const auto &info) {
                           // No Safe here: the fault names already fit what GoogleTest allows.
                           return std::string(info.param.fault);
                         });

// A WRMSR to EPMR at level 0 on a processor without it faults there, and
// in protected mode that resets the machine.
TEST(VcpiClient, AFaultAtLevel0ResetsTheMachine) {
  Config config = Machine(kVcpi);
  // Only the processor's identity changes; the manager and the fixture are those of the successful
  // VCPI row, so the fault comes from the missing register alone.
  config.Cpu.Vendor = "GenuineIntel";
  config.Cpu.Family = 6;
  config.Cpu.Model = 8;
  Result r = RunFixture("vcpi.com", "", config);
  EXPECT_EQ(OutcomeName(r.Outcome), "ServerFault");
  // A plain search, so the parentheses and the other punctuation stand for themselves. The offset
  // after 0020: is left out, because it moves with the client's code.
  EXPECT_NE(r.Message.find("the machine reset: #GP (general protection) in "
                           "protected mode at 0020:"),
            std::string::npos)
      << r.Message;
  EXPECT_NE(r.Message.find("which has no EPMR"), std::string::npos)
      << r.Message;
  // A WRMSR that faults must not be recorded as done, and the port write that follows it in the
  // bracket must not be reached.
  EXPECT_TRUE(r.Trace.empty()) << k6emu::FormatTrace(r.Trace);
}

// ------------------------- interrupts at level 0, and the server's TSS

enum Processor { kK62Plus, kK62, k386 }; // the K6-2 is model 8: no EPMR

struct EventCase {
  const char *name;
  const char *fixture;
  Processor processor;
  k6emu::NmiPoint nmi;
  // For NmiPoint::Client it counts the client's instructions from 1, over both trips: 20 falls in
  // the first trip and 60 in the second. The rows for the server's points, and those without an
  // NMI, leave it 0.
  uint64_t nmiAt;
  Manager manager;
  Outcome outcome;
  const char *result; // stdout when it exits, else a regex of the message
  int exitCode;
  unsigned trips;
  // Not the same count as trips: an NMI whose return fails in the first trip has nmiTrip 1 and
  // trips 0, since that trip was not completed.
  unsigned nmiTrip = 0;      // the trip the NMI came in
  // The default is an empty expression, which matches any text, so the rows without an NMI need
  // the separate check for an empty NmiWhere in the test.
  const char *nmiWhere = ""; // a regular expression of where
};

class Level0Event : public ::testing::TestWithParam<EventCase> {};

// Sets up manager, NMI and processor from the row, runs the fixture and reads the result according
// to the outcome: an exit is compared by output and code, a fault by its message. The trips and
// the place of the NMI are checked either way.
TEST_P(Level0Event, Run) {
  const EventCase &c = GetParam();
  Config config = Machine(c.manager);
  config.Nmi = c.nmi;
  config.NmiAt = c.nmiAt;
  config.Cpu.Is386 = c.processor == k386;
  // kK62Plus needs no branch, as it is the configuration's default processor.
  if (c.processor == kK62)
    config.Cpu.Model = 8;
  Result r = RunFixture(c.fixture, "", config);
  // The outcome decides how c.result is read below, so the test stops here if it is wrong and does
  // not compare a message with an output.
  ASSERT_EQ(OutcomeName(r.Outcome), OutcomeName(c.outcome)) << r.Message;
  if (c.outcome == Outcome::Exited) {
    EXPECT_EQ(r.Stdout, c.result);
    EXPECT_EQ(r.ExitCode, c.exitCode);
  } else {
    EXPECT_TRUE(std::regex_search(r.Message, std::regex(c.result)))
        << r.Message;
  }
  EXPECT_EQ(r.VcpiTrips, c.trips);
  EXPECT_EQ(r.NmiTrip, c.nmiTrip);
  EXPECT_TRUE(std::regex_search(r.NmiWhere, std::regex(c.nmiWhere)))
      << r.NmiWhere;
  // The place is filled in exactly when an NMI was asked for. This catches both an NMI that was
  // never delivered and one that came unasked.
  EXPECT_EQ(r.NmiWhere.empty(), c.nmi == k6emu::NmiPoint::None);
}

using k6emu::NmiPoint;
// A 16-bit gate saves only the low half of EIP. The server's 00110110h comes back as 0110h and
// 001105F8h as 05F8h, while the client's EIP has a zero upper half and survives. Exit codes 8 and
// 9 tell apart handlers entered without and with an error code: #UD pushes none, #GP and the
// double fault do. With neither #UD's gate nor #GP's, the second failure becomes a double fault.
// In the rows that reach a gate both trips still count, because the handler returns through the
// server.
const EventCase kEventCases[] = {
    // The NMI: a 32-bit gate returns from anywhere, a 16-bit one only to
    // the client's 16-bit code.
    {"NMI 32-bit gate before the client's first instruction", "vcpi-NMI32.com",
     kK62Plus, NmiPoint::Client, 1, kVcpi, Outcome::Exited, "done\r\n", 0, 2, 1,
     "^0020:0000[0-9A-F]{4}$"},
    {"NMI 32-bit gate in the client's second trip", "vcpi-NMI32.com", kK62Plus,
     NmiPoint::Client, 60, kVcpi, Outcome::Exited, "done\r\n", 0, 2, 2,
     "^0020:0000[0-9A-F]{4}$"},
    {"NMI 32-bit gate in the server's way in", "vcpi-NMI32.com", kK62Plus,
     NmiPoint::ServerIn, 0, kVcpi, Outcome::Exited, "done\r\n", 0, 2, 1,
     "^0008:00110110$"},
    {"NMI 32-bit gate at the server's entry", "vcpi-NMI32.com", kK62Plus,
     NmiPoint::ServerOut, 0, kVcpi, Outcome::Exited, "done\r\n", 0, 2, 1,
     "^0008:001105F8$"},
    {"NMI 16-bit gate in the client's code", "vcpi.com", kK62Plus,
     NmiPoint::Client, 20, kVcpi, Outcome::Exited, "done\r\n", 0, 2, 1,
     "^0020:0000[0-9A-F]{4}$"},
    {"NMI 16-bit gate in the server's way in", "vcpi.com", kK62Plus,
     NmiPoint::ServerIn, 0, kVcpi, Outcome::ServerFault,
     "^the NMI handler returned to 0008:00000110, not to the server's "
     "0008:00110110: a 16-bit gate cuts",
     0, 0, 1, "^0008:00110110$"},
    {"NMI 16-bit gate at the server's entry", "vcpi.com", kK62Plus,
     NmiPoint::ServerOut, 0, kVcpi, Outcome::ServerFault,
     "^the NMI handler returned to 0008:000005F8, not to the server's "
     "0008:001105F8: a 16-bit gate cuts the server's 32-bit EIP \\(use a "
     "32-bit interrupt gate, 8Eh, and IRETD\\)$",
     0, 0, 1, "^0008:001105F8$"},
    // On the client's own stack: the server's is not the client's to
    // write, the frame there included.
    {"NMI handler that returns one byte on", "vcpi-NMIEIP.com", kK62Plus,
     NmiPoint::Client, 20, kVcpi, Outcome::ServerFault,
     "^the NMI handler returned to 0020:0000([0-9A-F]{4}), not to "
     "0020:0000[0-9A-F]{4}$",
     0, 0, 1, "^0020:"},
    {"NMI without a gate resets the machine", "vcpi-NMIGONE.com", kK62Plus,
     NmiPoint::Client, 20, kVcpi, Outcome::ServerFault,
     "^the machine reset: NMI in protected mode at 0020:[0-9A-F]{4}: the "
     "client's IDT has no valid gate for vector 2$",
     0, 0, 1, "^0020:"},
    // Exceptions reach the client's gates, and its handler comes back
    // through the server.
    {"UD2 reaches its gate, with no error code", "vcpi-UD2-GATES.com", kK62Plus,
     NmiPoint::None, 0, kVcpi, Outcome::Exited, "fault\r\n", 8, 2},
    {"UD2 without its gate or #GP's reaches the double fault's",
     "vcpi-UD2-DFONLY.com", kK62Plus, NmiPoint::None, 0, kVcpi, Outcome::Exited,
     "fault, error code\r\n", 9, 2},
    {"INT 21h without its gate reaches #GP's", "vcpi-INT21-GATES.com", kK62Plus,
     NmiPoint::None, 0, kVcpi, Outcome::Exited, "fault, error code\r\n", 9, 2},
    {"K6-2 model 8: WRMSR of EPMR reaches #GP's gate", "vcpi-GATES.com", kK62,
     NmiPoint::None, 0, kVcpi, Outcome::Exited, "fault, error code\r\n", 9, 2},
    {"386: CD on CR0 reaches #GP's gate", "vcpi-GATES.com", k386,
     NmiPoint::None, 0, kVcpi, Outcome::Exited, "fault, error code\r\n", 9, 2},
    {"386: CD on CR0 without a gate resets the machine", "vcpi.com", k386,
     NmiPoint::None, 0, kVcpi, Outcome::ServerFault,
     "^the machine reset: #GP \\(general protection\\) in protected mode at "
     "0020:[0-9A-F]{4}: MOV to CR0 sets CD or NW on a 386",
     0, 0},
    // The busy bit LTR set: a server that leaves it needs the client's 89h
    // before the second DE0Ch (vcpi-BUSY.com fails there, above), one that
    // clears it does not, and a single trip needs it with neither.
    {"busy TSS left: a client that marks it available", "vcpi.com", kK62Plus,
     NmiPoint::None, 0, kBusyTss, Outcome::Exited, "done\r\n", 0, 2},
    {"busy TSS left: a single trip", "vcpi-ONCE-BUSY.com", kK62Plus,
     NmiPoint::None, 0, kBusyTss, Outcome::Exited, "done\r\n", 0, 1},
    {"busy TSS cleared by the server", "vcpi-BUSY.com", kK62Plus,
     NmiPoint::None, 0, kVcpi, Outcome::Exited, "done\r\n", 0, 2},
};

void PrintTo(const EventCase &c, std::ostream *os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Vcpi, Level0Event, ::testing::ValuesIn(kEventCases),
                         [](const auto &info) {
                           // These names hold spaces, commas and colons, which GoogleTest does not
                           // allow in a test's name.
                           return Safe(info.param.name);
                         });

// -------------------------------------------------------- the command line

struct CliCase {
  const char *name;
  // Placed before --trace and the fixture. An option that takes a value is two entries, as in
  // "--nmi", "server-in".
  std::vector<std::string> options;
  const char *fixture;
  // The client's own exit code when it ran to its end. The rows where k6emu itself stops, on a
  // fault or on a bad option, expect 125.
  int status;
  const char *err; // a regular expression found in stderr
};

class VcpiCli : public ::testing::TestWithParam<CliCase> {};

// Checks the same behavior from outside, through the command line, where only the status and
// stderr tell what happened. Tracing is on in every row, so a row can also check that nothing was
// accessed.
TEST_P(VcpiCli, Run) {
  const CliCase &c = GetParam();
  // A copy, because the row is shared and const while the list grows by two arguments.
  std::vector<std::string> args = c.options;
  args.push_back("--trace");
  args.push_back(Fixture(c.fixture));
  CliRun run = RunCli(args);
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_TRUE(std::regex_search(run.err, std::regex(c.err))) << run.err;
}

// The first row counts 4 accesses, two for each of two trips, but spells out only the first
// bracket, as the search need not reach the end. An empty expression leaves only the status to
// check. An NMI at client instruction 1000 lies past the client's end, so the run succeeds and
// reports it as not taken; client:0 is refused, because the count begins at 1.
const CliCase kCliCases[] = {
    {"vcpi: the trace shows level 0",
     {"--vcpi"},
     "vcpi.com",
     0,
     "^k6emu trace: 4 accesses\n"
     "WRMSR 0xC0000086 64 0x000000000000FFF1 PM0\n"
     "OUT   0xFFF8 32 0x0000126A PM0 IF=0 CD=1 flushed=1\n"},
    {"v86 without vcpi", {"--v86"}, "vcpi.com", 0x84, "^k6emu trace: 0 "},
    {"windows", {"--windows"}, "vcpi.com", 1, "^k6emu trace: 0 "},
    {"no ems", {"--v86", "--no-ems"}, "vcpi.com", 2, "^k6emu trace: 0 "},
    {"de01 refused", {"--vcpi", "--vcpi-fail", "de01"}, "vcpi.com", 0x80, ""},
    {"de0c refused", {"--vcpi", "--vcpi-fail", "de0c"}, "vcpi.com", 0x80, ""},
    {"nmi in the server's way in",
     {"--vcpi", "--nmi", "server-in"},
     "vcpi-NMI32.com",
     0,
     "^k6emu nmi: trip 1 at 0008:00110110\n"},
    {"nmi through a 16-bit gate",
     {"--vcpi", "--nmi", "server-out"},
     "vcpi.com",
     125,
     "^k6emu: the NMI handler returned to 0008:000005F8, not to the server's "
     "0008:001105F8"},
    {"nmi never taken",
     {"--vcpi", "--nmi", "client:1000"},
     "vcpi-NMI32.com",
     0,
     "^k6emu nmi: not taken\n"},
    {"an unknown nmi point",
     {"--vcpi", "--nmi", "client:0"},
     "vcpi.com",
     125,
     "^k6emu: --nmi: client:N \\(N from 1\\), server-in or server-out, not "
     "client:0\n$"},
    {"a 386 in real mode",
     {"--386"},
     "vcpi.com",
     125,
     "^k6emu: CPU fault #GP \\(general protection\\) at 0800:[0-9A-F]{4}: "
     "MOV to CR0 sets CD or NW on a 386, which has no cache control\n"},
    {"a broken rule",
     {"--vcpi", "--vcpi-busy-tss"},
     "vcpi-BUSY.com",
     125,
     "^k6emu: DE0Ch at 0800:[0-9A-F]{4}: TR 0038h is a busy TSS"},
    {"an unknown failure",
     {"--vcpi", "--vcpi-fail", "de02"},
     "vcpi.com",
     125,
     "^k6emu: --vcpi-fail: de01 or de0c, not de02\n$"},
};

void PrintTo(const CliCase &c, std::ostream *os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Options, VcpiCli, ::testing::ValuesIn(kCliCases),
                         [](const auto &info) {
                           // Option names would do as labels only without their spaces, hence Safe
                           // again.
                           return Safe(info.param.name);
                         });

} // namespace
