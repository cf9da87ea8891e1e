// k6emu: runs a DOS program on the emulated K6-2+ machine from the shell.
// Only the front end: it reads the options, runs, and prints the report.
#include <ctype.h>
#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <utility>

#include "emu/cli_text.h"
#include "emu/machine.h"
#include "emu/state_file.h"

namespace {

// Turns a command line into a k6emu::Config, hands it to the emulator, and turns the Result into
// output and an exit status. One Options object carries everything: Parse fills it from the words,
// Prepare resolves the folders and lays the state file beneath the registers given by hand, and
// Run or LoadDevice takes its config. Report then writes what came back and saves the state.
// Prepare has to wait for the whole command line, because --state may come after --epmr or --bvc.
// Bad input leaves through Die at the point where it is found, so the parsing helpers have no
// failure result for a caller to test.
const char kUsage[] =
    "Usage: k6emu [options] PROGRAM [ARG...]\n"
    "       k6emu [options] --device \"FILE [ARGS]\"\n"
    "Runs a DOS .exe or .com in real mode, or in virtual-8086 mode under a\n"
    "memory manager, on an emulated PC with an AMD K6-2+ and records every\n"
    "port and MSR access. The command tail is a blank followed by the ARGs\n"
    "joined by blanks. The program's stdout and stderr go to k6emu's; the\n"
    "exit status is the program's exit code, or 125 when the run ends\n"
    "otherwise (fault, unsupported call, limit, Ctrl-Break without a\n"
    "handler, a broken VCPI rule, a write outside the memory the program\n"
    "owns, load error), with \"k6emu: <reason>\" on stderr. The environment\n"
    "ends in PROGRAM's DOS path: C:\\DIR\\NAME.EXE for a file below "
    "--drive-c,\n"
    "C:\\NAME.EXE for one outside it.\n"
    "\n"
    "Options:\n"
    "  --drive-c DIR      host folder of C:\\ (default: the current "
    "directory)\n"
    "  --cwd DIR          host folder of the current directory (default: "
    "C:\\)\n"
    "  --tail TEXT        the raw command tail instead of ARGs; C escapes\n"
    "                     (\\t \\r \\n \\\\ \\xHH) are allowed\n"
    "  --epmr VALUE       EPMR (MSR C0000086h) at the start, e.g. 0xFFF1\n"
    "  --bvc VALUE        BVC (I/O base + 8) at the start; counts as written\n"
    "  --state FILE       load the power state and the clocks from FILE if it\n"
    "                     exists (before --epmr/--bvc apply), save them there\n"
    "                     at the end\n"
    "  --bus-mhz F        the bus clock in MHz (default 100; e.g. 66.67, 133)\n"
    "  --pins M           the multiplier the board's pins choose at reset:\n"
    "                     2.0 3.0 3.5 4.0 4.5 5.0 5.5 6.0 (default 5.5). The\n"
    "                     core clock, which RDTSC counts, is the bus clock\n"
    "                     times the multiplier in force; a BVC write with\n"
    "                     SGTC set stops the core for SGTC x 4096 bus clocks\n"
    "                     (the TSC too) and with BDC = 10b then sets IBF's\n"
    "  --cpu V,F,M[,S]    CPUID vendor, family, model, stepping\n"
    "                     (default: AuthenticAMD,5,13,0)\n"
    "  --l2 KB            an L2 cache of KB KiB (0-65535; 128 a K6-2+, 256 a\n"
    "                     K6-III+): CPUID 8000_0000h reports 8000_0006h, "
    "which\n"
    "                     gives KB in ECX's high word, 4-way, 32-byte lines\n"
    "                     (by default the extended leaves read zeros)\n"
    "  --no-cpuid         a 486 without CPUID (EFLAGS.ID not toggleable)\n"
    "  --386              a 386: no CPUID, EFLAGS.ID and AC not toggleable,\n"
    "                     #UD on CPUID, WBINVD, INVD, INVLPG, BSWAP, CMPXCHG,\n"
    "                     XADD, RDTSC, RDMSR, WRMSR; #GP on a MOV to CR0 that\n"
    "                     sets CD or NW\n"
    "  --device \"FILE ARGS\" load FILE as a config.sys driver instead of a\n"
    "                     program: DEVICE=C:\\...\\FILE ARGS (its DOS path, "
    "as\n"
    "                     for a PROGRAM), its INIT request,\n"
    "                     strategy then interrupt routine. Prints the\n"
    "                     driver's output, then \"k6emu device: ...\" "
    "(status,\n"
    "                     break address, bytes resident, DOS stack used) on\n"
    "                     stderr; exit status 0, or 125 when it breaks DOS's\n"
    "                     rules (a changed register, the done bit clear,\n"
    "                     memory kept, a call INIT may not make)\n"
    "  --device-form FORM the text as this kernel builds it: msdos (the line\n"
    "                     as written, then CR LF; the default), msdos-bare\n"
    "                     (as msdos, but with no ARGS the path, a blank and\n"
    "                     LF), freedos (upper-cased, then blank CR LF NUL)\n"
    "  --v86              virtual-8086 mode under a memory manager: SMSW\n"
    "                     shows PE; WRMSR, RDMSR, CR moves and WBINVD trap;\n"
    "                     INT 67h reaches its EMS driver, which answers\n"
    "                     AX=DExxh with AH=84h (no VCPI)\n"
    "  --vcpi             the memory manager is a VCPI server (implies\n"
    "                     --v86): DE0Ch switches to protected mode at level 0\n"
    "                     and its far call back returns; a rule of VCPI or of\n"
    "                     protected mode that the client breaks ends the run\n"
    "  --vcpi-fail CALL   the server refuses CALL (de01 or de0c) with AH=80h\n"
    "  --vcpi-busy-tss    on the way back the server leaves the client's TSS\n"
    "                     descriptor busy, as LTR left it (by default it\n"
    "                     marks it available, as JEMMEX and DOSBox do)\n"
    "  --nmi POINT        one NMI, through the client's IDT, at POINT:\n"
    "                     client:N (before the client's Nth instruction in\n"
    "                     protected mode, counted across trips), server-in\n"
    "                     (in the server's 32-bit code after its LIDT of the\n"
    "                     client's IDT) or server-out (at the server's entry\n"
    "                     after the far call back); its handler must return\n"
    "                     there. Prints \"k6emu nmi: trip N at CS:EIP\" or\n"
    "                     \"k6emu nmi: not taken\" to stderr after the run\n"
    "  --windows          a Windows DOS box (implies --v86): INT 2Fh AX=1600h\n"
    "                     reports 4.10, and asking it for VCPI ends the run\n"
    "  --no-ems           no EMS driver: the INT 67h vector is 0000:0000\n"
    "  --fill BYTE        fill the memory a program or driver gets beyond its\n"
    "                     file (the rest of its block, free memory, a "
    "driver's\n"
    "                     memory up to its end address) with BYTE (default 0)\n"
    "  --block PARAS      the program's memory block in paragraphs, the PSP\n"
    "                     included (PSP:0002h = PSP + PARAS); a .com with "
    "less\n"
    "                     than 1000h gets SP at its top (default: to the end "
    "of\n"
    "                     memory, A000h, or F000h loaded high)\n"
    "  --device-end SEG:OFF  the end address (hex) at 0Eh of a driver's INIT\n"
    "                     request (default A000:0000, F000:0000 loaded high)\n"
    "  --load-high SEG    load the program's PSP (its environment stays low) "
    "or\n"
    "                     the driver at segment SEG, e.g. 0xC800, in an upper\n"
    "                     memory block up to EFFFh whose pages lie above 1 MB\n"
    "                     physically (needs --v86 or --vcpi)\n"
    "  --bus-master       a bus master is moving data: a transition started\n"
    "                     with interrupts on, or the cache on or not flushed,\n"
    "                     hangs the machine (the run ends with 125)\n"
    "  --input LINE       a line typed at the console (repeatable, in order)\n"
    "  --input-file FILE  FILE behind handle 0, as after \"< FILE\"\n"
    "  --break-at N       Ctrl-Break at the Nth console read that waits for a\n"
    "                     line\n"
    "  --disk-free BYTES  bytes by which writes may still grow files\n"
    "  --write-fail N     the Nth write (40h) to a file fails with error 1Dh\n"
    "                     (write fault) and writes nothing\n"
    "  --attrib PATH=RHSA give the file at the DOS path PATH (which must\n"
    "                     exist) these attributes at the start: letters of\n"
    "                     R (read-only, the host's write permission), H\n"
    "                     (hidden), S (system), A (archive), or none\n"
    "                     (repeatable)\n"
    "  --boot-drive X     the boot drive that INT 21h AX=3305h reports\n"
    "                     (default C); only C: has a folder, so on another\n"
    "                     every file call fails with error 3\n"
    "  --kernel NAME      the DOS that INT 21h AH=30h reports: msdos622 "
    "(6.22,\n"
    "                     OEM FFh; the default), freedos (7.10, OEM FDh),\n"
    "                     win98 (7.10, OEM FFh)\n"
    "  --max-handles N    handle table size, handles 0..4 included (default "
    "20)\n"
    "  --max-insns N      instruction limit (default 200000000); each REP\n"
    "                     iteration is one instruction and one core clock\n"
    "  --trace            after the run, print \"k6emu trace: N accesses\" "
    "and\n"
    "                     one line per access to stderr, e.g.\n"
    "                       WRMSR 0xC0000086 64 0x000000000000FFF1\n"
    "                       OUT   0xFFF8 32 0x0000126A IF=0 CD=1 flushed=1\n"
    "                       IN    0x0080 8 0xFF\n"
    "                     an access in protected mode adds its level, e.g.\n"
    "                     \" PM0\", before the \" IF=.. CD=.. flushed=..\"\n"
    "  --trace-timer      the trace shows the timer's ports 40h-43h and 61h\n"
    "                     and the BIOS's EOI too\n"
    "  --count            after the run, print \"k6emu instructions: N\",\n"
    "                     \"k6emu int21 XXh: N\" per INT 21h function,\n"
    "                     \"k6emu elapsed: S s\" (emulated time) and \"k6emu\n"
    "                     interrupts off: U us\" (the longest stretch) to\n"
    "                     stderr, and \"k6emu attrib PATH=RHSA\" for each "
    "file\n"
    "                     given, created, written, renamed or set attributes\n"
    "                     (its attributes at the end)\n"
    "  --help             this text\n"
    "\n"
    "State file: lines \"epmr 0x...\", \"bvc 0x...\", \"bvc-written "
    "0|1\",\n"
    "\"multiplier M\" (in force), \"tsc 0x...\" and \"time-ns N\" (since "
    "reset).\n";

// Never returns, and callers rely on it: they go on to use values that are set only when the check
// before it passed. 125 is also the status of a run that ended badly, so a script sees one code
// for both and has to read stderr for the reason.
[[noreturn]] void Die(const std::string &message) {
  fprintf(stderr, "k6emu: %s\n", message.c_str());
  exit(125);
}

// value starts out unset; it is read only after ParseNumber succeeded, since the other branch ends
// the process. No range is applied here, so an option with limits goes through Bounded.
uint64_t Number(const std::string &option, const std::string &text) {
  uint64_t value;
  if (!k6emu::ParseNumber(text, &value))
    Die(option + ": not a number: " + text);
  return value;
}

// Both ends are inclusive. The test is made on the full 64 bits, before the caller narrows the
// result: --block 0x10000 is refused here, where a bare cast to uint16_t would have turned it into
// 0.
uint64_t Bounded(const std::string &option, const std::string &text,
                 uint64_t least, uint64_t most) {
  uint64_t value = Number(option, text);
  if (value < least || value > most)
    Die(option + ": " + text + " is out of range");
  return value;
}

// SEG:OFF in hex, as DOS writes a far pointer.
uint32_t FarPointer(const std::string &option, const std::string &text) {
  // Without a colon this is npos: the whole text becomes the segment and the offset comes out
  // empty, which the check in the loop refuses. One test thus covers a missing colon and a missing
  // half.
  size_t colon = text.find(':');
  uint32_t parts[2];
  for (int i = 0; i < 2; ++i) {
    std::string part = i == 0                       ? text.substr(0, colon)
                       : colon == std::string::npos ? ""
                                                    : text.substr(colon + 1);
    uint64_t value;
    // At most four digits keep each half within 16 bits, so the two cannot overlap when they are
    // joined. The 0x put in front makes ParseNumber read plain digits such as A000 as hex.
    if (part.empty() || part.size() > 4 ||
        !k6emu::ParseNumber("0x" + part, &value))
      Die(option + ": SEG:OFF in hex, not " + text);
    parts[i] = uint32_t(value);
  }
  // Segment in the high word, offset in the low one, the same layout that Report takes apart for
  // the break address: A000:0010 gives 0xA0000010.
  return parts[0] << 16 | parts[1];
}

// Splits at the commas first and converts afterwards, so a wrong count of fields is reported
// before a bad number. "AuthenticAMD,5,13" yields three parts, family 5, model 13 and stepping 0;
// a fifth field or fewer than three ends the run.
void ParseCpu(const std::string &option, const std::string &text,
              k6emu::Cpu *cpu) {
  std::string parts[4];
  int n = 0;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    // Has to come before the store below: with four parts already taken, another one would be
    // written past the end of the array.
    if (n == 4)
      Die(option + ": VENDOR,FAMILY,MODEL[,STEPPING]");
    // For the last field comma is npos, and the count comma - start is then larger than what is
    // left; substr cuts it to the rest of the text.
    parts[n++] = text.substr(start, comma - start);
    if (comma == std::string::npos)
      break;
    start = comma + 1;
  }
  if (n < 3)
    Die(option + ": VENDOR,FAMILY,MODEL[,STEPPING]");
  cpu->Vendor = parts[0];
  cpu->Family = uint8_t(Number(option, parts[1]));
  cpu->Model = uint8_t(Number(option, parts[2]));
  // A stepping left out is set to 0 and does not keep an earlier value, so with --cpu given twice
  // the second one decides all four fields.
  cpu->Stepping = n == 4 ? uint8_t(Number(option, parts[3])) : 0;
}

// The value of the name text among choices; any other ends the run with
// the names allowed.
template <typename Value, size_t N>
Value Choose(const std::string &option, const std::string &text,
             const std::pair<const char *, Value> (&choices)[N]) {
  // Collects the names passed over so far. It is needed only for the message, which is reached
  // when no entry matched and therefore holds the full list. The comparison is exact, so case
  // matters.
  std::string names;
  for (size_t i = 0; i < N; ++i) {
    if (text == choices[i].first)
      return choices[i].second;
    // Three choices read "msdos, msdos-bare or freedos": nothing before the first, a comma before
    // the second, and " or " before the last, where i + 1 equals N. With two choices the comma
    // never appears.
    names += (i == 0 ? "" : i + 1 == N ? " or " : ", ");
    names += choices[i].first;
  }
  // No return statement follows, which is correct only as long as Die stays [[noreturn]].
  Die(option + ": " + names + ", not " + text);
}

// Choose takes N from the array's type, so a new row is accepted and named in the error message
// without further change. Only the help text has to be updated by hand.
const std::pair<const char *, k6emu::DeviceForm> kDeviceForms[] = {
    {"msdos", k6emu::DeviceForm::MsDos},
    {"msdos-bare", k6emu::DeviceForm::MsDosBare},
    {"freedos", k6emu::DeviceForm::FreeDos}};

const std::pair<const char *, k6emu::DosKernel> kKernels[] = {
    {"msdos622", k6emu::DosKernel::MsDos622},
    {"freedos", k6emu::DosKernel::FreeDos},
    {"win98", k6emu::DosKernel::Windows98}};

// The letters of DOS's ATTRIB, in its order, and their bits.
const struct {
  // ParseAttributes looks letters up here and Report walks the same table to print them, so the
  // order of the rows is the order of the letters in the output, whatever order the user typed.
  char letter;
  // The bits of DOS's attribute byte. 08h (volume label) and 10h (directory) have no letter and so
  // cannot be given. No row may have bit 0, because ParseAttributes uses 0 to mean that no letter
  // matched.
  uint8_t bit;
} kAttributeLetters[] = {{'R', 0x01}, {'H', 0x02}, {'S', 0x04}, {'A', 0x20}};

// PATH=LETTERS, e.g. C:\CONFIG.SYS=RHS; the letters in any order and case.
k6emu::FileAttributes ParseAttributes(const std::string &option,
                                      const std::string &text) {
  // The last equals sign separates the two halves, so a path that itself contains one still works.
  // A sign in first place would leave an empty path and is refused.
  size_t equals = text.rfind('=');
  if (equals == std::string::npos || equals == 0)
    Die(option + ": PATH=LETTERS (of R, H, S, A), not " + text);
  // Starts with no attributes. If nothing follows the equals sign the loop below does not run and
  // the file is given none of the four, which is a valid request.
  k6emu::FileAttributes file{text.substr(0, equals), 0};
  for (char c : text.substr(equals + 1)) {
    uint8_t bit = 0;
    // toupper is defined only for values of unsigned char and EOF, hence the cast: a byte above
    // 7Fh may be negative as a plain char.
    for (const auto &a : kAttributeLetters)
      if (toupper((unsigned char)c) == a.letter)
        bit = a.bit;
    if (!bit)
      Die(option + ": PATH=LETTERS (of R, H, S, A), not " + text);
    // Bits are merged with OR, so a repeated letter changes nothing. RHS gives 01h | 02h | 04h =
    // 07h.
    file.Attributes |= bit;
  }
  return file;
}

const std::pair<const char *, k6emu::VcpiFailure> kVcpiFailures[] = {
    {"de01", k6emu::VcpiFailure::De01}, {"de0c", k6emu::VcpiFailure::De0c}};

// client:N, server-in or server-out.
void ParseNmi(const std::string &option, const std::string &text,
              k6emu::Config *config) {
  // The prefix is compared and then cut off by its own length: "client:3" leaves "3". A text
  // shorter than the prefix simply compares unequal.
  const std::string client = "client:";
  if (text == "server-in") {
    config->Nmi = k6emu::NmiPoint::ServerIn;
  } else if (text == "server-out") {
    // The condition that follows is ordered on purpose: the prefix is tested first, then
    // ParseNumber writes NmiAt, and only then is NmiAt compared with 0. A failure after that write
    // does no harm, as the last branch ends the process.
    config->Nmi = k6emu::NmiPoint::ServerOut;
  } else if (text.compare(0, client.size(), client) == 0 &&
             k6emu::ParseNumber(text.substr(client.size()), &config->NmiAt) &&
             config->NmiAt > 0) {
    config->Nmi = k6emu::NmiPoint::Client;
  } else {
    Die(option + ": client:N (N from 1), server-in or server-out, not " + text);
  }
}

// realpath also resolves symbolic links and needs the path to exist, so a mistyped folder stops
// k6emu before the machine is built. Given a null buffer it allocates the result, which belongs to
// this function and is freed once copied.
std::string Absolute(const std::string &path) {
  char *real = realpath(path.c_str(), nullptr);
  if (!real)
    Die("no such folder: " + path);
  std::string result = real;
  free(real);
  return result;
}

// What Parse gathers. Settings that need nothing else go straight into config; the other members
// wait for Prepare or Report, or are arguments of the run. tail has two uses: a program's command
// tail, or the text after a driver's file name.
struct Options {
  k6emu::Config config;
  std::string driveC = ".", cwd, statePath, tail, device, program;
  bool haveTail = false, trace = false, count = false;
  // Zero is a legal register value, so a flag records whether the option was given. Without it
  // --epmr 0 could not override the value from a state file.
  bool haveEpmr = false, haveBvc = false;
  uint64_t epmr = 0, bvc = 0;
};

// Numbering starts at 256, above the range of a character, because getopt_long returns these ids
// through the same int as ':' and '?'. The order is free, since each row of kOptions names its id.
enum Option {
  kDriveC = 256,
  kCwd,
  kTail,
  kEpmr,
  kBvc,
  kState,
  kCpu,
  kL2,
  kNoCpuid,
  k386,
  kDevice,
  kDeviceForm,
  kV86,
  kVcpi,
  kVcpiFail,
  kVcpiBusyTss,
  kNmi,
  kWindows,
  kNoEms,
  kBusMaster,
  kFill,
  kBlock,
  kDeviceEnd,
  kLoadHigh,
  kInput,
  kInputFile,
  kBreakAt,
  kDiskFree,
  kMaxHandles,
  kWriteFail,
  kAttrib,
  kBootDrive,
  kKernel,
  kMaxInsns,
  kBusMhz,
  kPins,
  kTrace,
  kTraceTimer,
  kCount,
  kHelp
};

// The null in the third column makes getopt_long return the id in the fourth. The row of zeros
// ends the table and has to stay last. An option lives in four places that must agree: the help
// text, the enum, this table and the switch in Parse.
const option kOptions[] = {
    {"drive-c", required_argument, nullptr, kDriveC},
    {"cwd", required_argument, nullptr, kCwd},
    {"tail", required_argument, nullptr, kTail},
    {"epmr", required_argument, nullptr, kEpmr},
    {"bvc", required_argument, nullptr, kBvc},
    {"state", required_argument, nullptr, kState},
    {"cpu", required_argument, nullptr, kCpu},
    {"l2", required_argument, nullptr, kL2},
    {"no-cpuid", no_argument, nullptr, kNoCpuid},
    {"386", no_argument, nullptr, k386},
    {"device", required_argument, nullptr, kDevice},
    {"device-form", required_argument, nullptr, kDeviceForm},
    {"v86", no_argument, nullptr, kV86},
    {"vcpi", no_argument, nullptr, kVcpi},
    {"vcpi-fail", required_argument, nullptr, kVcpiFail},
    {"vcpi-busy-tss", no_argument, nullptr, kVcpiBusyTss},
    {"nmi", required_argument, nullptr, kNmi},
    {"windows", no_argument, nullptr, kWindows},
    {"no-ems", no_argument, nullptr, kNoEms},
    {"bus-master", no_argument, nullptr, kBusMaster},
    {"fill", required_argument, nullptr, kFill},
    {"block", required_argument, nullptr, kBlock},
    {"device-end", required_argument, nullptr, kDeviceEnd},
    {"load-high", required_argument, nullptr, kLoadHigh},
    {"input", required_argument, nullptr, kInput},
    {"input-file", required_argument, nullptr, kInputFile},
    {"break-at", required_argument, nullptr, kBreakAt},
    {"disk-free", required_argument, nullptr, kDiskFree},
    {"max-handles", required_argument, nullptr, kMaxHandles},
    {"write-fail", required_argument, nullptr, kWriteFail},
    {"attrib", required_argument, nullptr, kAttrib},
    {"boot-drive", required_argument, nullptr, kBootDrive},
    {"kernel", required_argument, nullptr, kKernel},
    {"max-insns", required_argument, nullptr, kMaxInsns},
    {"bus-mhz", required_argument, nullptr, kBusMhz},
    {"pins", required_argument, nullptr, kPins},
    {"trace", no_argument, nullptr, kTrace},
    {"trace-timer", no_argument, nullptr, kTraceTimer},
    {"count", no_argument, nullptr, kCount},
    {"help", no_argument, nullptr, kHelp},
    {nullptr, 0, nullptr, 0},
};

// The options up to the first word that is none ("+": PROGRAM's own
// arguments may look like options), then PROGRAM and its arguments.
Options Parse(int argc, char **argv) {
  Options o;
  k6emu::Config &config = o.config;
  opterr = 0; // the messages below, with exit status 125
  int id, index = 0;
  // The colon after the plus makes getopt_long return ':' for a missing value and '?' for an
  // unknown option, so the two get different messages.
  while ((id = getopt_long(argc, argv, "+:", kOptions, &index)) != -1) {
    // index is set only when a long option matched, so name is right in the option cases alone;
    // the two error cases below take their text from argv or optopt. As it comes from the table,
    // it is the full name even if the user typed an unambiguous abbreviation.
    std::string name = std::string("--") + kOptions[index].name;
    std::string value = optarg ? optarg : "";
    switch (id) {
    case kDriveC:
      o.driveC = value;
      break;
    case kCwd:
      o.cwd = value;
      break;
    case kTail:
      if (!k6emu::Unescape(value, &o.tail))
        Die(name + ": \\x needs hex digits");
      o.haveTail = true;
      break;
    case kEpmr:
      // Kept out of config for now. LoadState fills config.Power later, in Prepare, and would
      // overwrite a value stored here.
      o.epmr = Number(name, value);
      o.haveEpmr = true;
      break;
    case kBvc:
      o.bvc = Number(name, value);
      o.haveBvc = true;
      break;
    case kState:
      o.statePath = value;
      break;
    case kCpu:
      ParseCpu(name, value, &config.Cpu);
      break;
    case kL2:
      // The upper bound is what fits the 16-bit field in ECX that reports the size.
      config.Cpu.L2Kib = int(Bounded(name, value, 0, 0xFFFF));
      break;
    case kNoCpuid:
      config.Cpu.HasCpuid = false;
      break;
    case k386:
      config.Cpu.Is386 = true;
      // A 386 has no CPUID either, so both fields are set together. No option turns HasCpuid back
      // on, which makes the order of --386, --no-cpuid and --cpu irrelevant.
      config.Cpu.HasCpuid = false;
      break;
    case kDevice:
      o.device = value;
      break;
    case kDeviceForm:
      config.DeviceForm = Choose(name, value, kDeviceForms);
      break;
    case kV86:
      config.Cpu.Virtual86 = true;
      break;
    case kVcpi:
      config.Vcpi = true;
      break;
    case kVcpiFail:
      config.VcpiFail = Choose(name, value, kVcpiFailures);
      break;
    case kVcpiBusyTss:
      config.VcpiBusyTss = true;
      break;
    case kNmi:
      ParseNmi(name, value, &config);
      break;
    case kWindows:
      config.Windows = true;
      break;
    case kNoEms:
      config.NoEms = true;
      break;
    case kBusMaster:
      config.BusMaster = true;
      break;
    case kFill:
      // Starts at 1, so an explicit 0 is refused; zero filling is what one gets by leaving the
      // option out.
      config.Fill = uint8_t(Bounded(name, value, 1, 0xFF));
      break;
    case kBlock:
      config.Block = uint16_t(Bounded(name, value, 1, 0xFFFF));
      break;
    case kDeviceEnd:
      config.DeviceEnd = FarPointer(name, value);
      break;
    case kLoadHigh:
      config.LoadHigh = uint16_t(Bounded(name, value, 1, 0xFFFF));
      break;
    case kInput:
      // Appended, so repeated options are kept in command-line order, which is the order in which
      // the lines count as typed.
      config.InputLines.push_back(value);
      break;
    case kInputFile:
      config.InputFile = value;
      break;
    case kBreakAt:
      config.BreakAtRead = unsigned(Number(name, value));
      break;
    case kDiskFree:
      config.DiskFree = Number(name, value);
      break;
    case kMaxHandles:
      config.MaxHandles = unsigned(Number(name, value));
      break;
    case kWriteFail:
      config.WriteFailAt = unsigned(Bounded(name, value, 1, UINT32_MAX));
      break;
    case kAttrib:
      config.Attributes.push_back(ParseAttributes(name, value));
      break;
    case kBootDrive:
      if (value.size() != 1 || !isalpha((unsigned char)value[0]))
        Die(name + ": a drive letter, not " + value);
      config.BootDrive = char(toupper((unsigned char)value[0]));
      break;
    case kKernel:
      config.Kernel = Choose(name, value, kKernels);
      break;
    case kMaxInsns:
      config.MaxInstructions = Number(name, value);
      break;
    case kBusMhz:
      // Zero parses as a decimal but is no clock, so it gets the same message as text that is no
      // number.
      if (!k6emu::ParseDecimal(value, &config.BusMhz) || !config.BusMhz)
        Die(name + ": not a clock in MHz: " + value);
      break;
    case kPins:
      if (!k6emu::ParseMultiplier(value, &config.PinsMultiplier))
        Die(name + ": none of 2.0 3.0 3.5 4.0 4.5 5.0 5.5 6.0: " + value);
      break;
    case kTrace:
      o.trace = true;
      break;
    case kTraceTimer:
      config.TraceTimer = true;
      break;
    case kCount:
      o.count = true;
      break;
    case kHelp:
      // Acts as soon as it is reached: words after --help are not looked at, but a bad value
      // before it has already ended the run with 125.
      fputs(kUsage, stdout);
      exit(0);
    case ':':
      // The option that lacks its value was the last word, and getopt_long has already stepped
      // past it, so it stands at optind - 1.
      Die(std::string(argv[optind - 1]) + " needs a value (see --help)");
    default: // '?': optopt holds a short option, optind is past a long one
      Die("unknown option " +
          (optopt ? std::string("-") + char(optopt) : argv[optind - 1]) +
          " (see --help)");
    }
  }
  // optind is now at the first word that is no option. From here on i marks what is still unused,
  // and the checks below depend on how far it has moved.
  int i = optind;
  if (!o.device.empty()) {
    // The driver's arguments are stored in tail, so a --tail would compete with them. After this
    // check i equals argc, and the loop at the end that joins the arguments adds nothing in driver
    // mode.
    if (i < argc || o.haveTail)
      Die("--device runs no PROGRAM and takes no --tail");
    // Only the first blank or tab splits the text, and the tail keeps it: "DRV.SYS /A /B" becomes
    // the file DRV.SYS and the tail " /A /B". Without a blank the whole text is the file and the
    // tail stays empty.
    size_t blank = o.device.find_first_of(" \t");
    o.program = o.device.substr(0, blank);
    if (blank != std::string::npos)
      o.tail = o.device.substr(blank);
  } else {
    if (i >= argc)
      Die("no PROGRAM given (see --help)");
    o.program = argv[i++];
  }
  // Tested after PROGRAM has been taken, so i < argc means that real arguments follow it.
  if (o.haveTail && i < argc)
    Die("--tail and program arguments exclude each other");
  // Each argument gets its own leading blank, so A and B give " A B" and no arguments give an
  // empty tail. Quoting done in the shell is lost: one word "A B" yields the same tail as two
  // words.
  if (!o.haveTail)
    for (; i < argc; ++i)
      o.tail += std::string(" ") + argv[i];
  return o;
}

// The machine as the options and the state file start it.
void Prepare(Options *o) {
  k6emu::Config &config = o->config;
  config.DriveC = Absolute(o->driveC);
  // Without --cwd the config keeps its own default for the current directory.
  if (!o->cwd.empty())
    config.CurrentDir = Absolute(o->cwd);
  std::string error;
  // Comes before the two overrides below, so that a register given on the command line wins over
  // the saved one. The clocks are restored by the same call, through config.Time.
  if (!o->statePath.empty() &&
      !k6emu::LoadState(o->statePath, &config.Power, &error, &config.Time))
    Die(error);
  if (o->haveEpmr)
    config.Power.Epmr = o->epmr;
  if (o->haveBvc) {
    config.Power.Bvc = uint32_t(o->bvc);
    // Marks the register as written, as if a program had done it. The flag is part of the power
    // state, beside the value.
    config.Power.BvcWritten = true;
  }
}

// Prints the program's output and the report; returns the exit status.
int Report(const Options &o, const k6emu::Result &result) {
  // Written by length, not as C strings, because a DOS program may print NUL bytes.
  fwrite(result.Stdout.data(), 1, result.Stdout.size(), stdout);
  // stdout may be buffered while stderr is not. Without the flush, the program's output could land
  // after the report when both go to the same place.
  fflush(stdout);
  fwrite(result.Stderr.data(), 1, result.Stderr.size(), stderr);
  // After a load error the state file is left as it was and no device line is printed. A run that
  // started and then ended in a fault still saves its state.
  bool loaded = result.Outcome != k6emu::Outcome::LoadError;
  std::string error;
  // Saved before the report is printed, so a failure here ends with 125 and without the trace or
  // the counts.
  if (!o.statePath.empty() && loaded &&
      !k6emu::SaveState(o.statePath, result.Power, &error, &result.Time))
    Die(error);
  int status = result.ExitCode;
  if (!o.device.empty() && loaded) {
    const k6emu::DeviceInit &d = result.Device;
    fprintf(stderr,
            "k6emu device: status 0x%04X, break address %04X:%04X (loaded "
            "at %04X:0000), %u bytes resident, %u bytes of DOS's stack\n",
            d.Status, unsigned(d.BreakAddress >> 16),
            unsigned(d.BreakAddress & 0xFFFF), d.LoadSegment, d.Resident,
            d.StackUsed);
    // A driver has no exit code of its own. This 0 reaches the shell only if the outcome is
    // DeviceDone; the last line replaces it otherwise.
    status = 0;
  }
  // The two outcomes that count as a proper end, one for programs and one for drivers. Any other
  // prints its message and makes the exit status 125.
  bool exited = result.Outcome == k6emu::Outcome::Exited ||
                result.Outcome == k6emu::Outcome::DeviceDone;
  if (!exited)
    fprintf(stderr, "k6emu: %s\n", result.Message.c_str());
  if (o.config.Nmi != k6emu::NmiPoint::None) {
    // Trip 0 stands for an NMI that was asked for but never delivered.
    if (result.NmiTrip)
      fprintf(stderr, "k6emu nmi: trip %u at %s\n", result.NmiTrip,
              result.NmiWhere.c_str());
    else
      fputs("k6emu nmi: not taken\n", stderr);
  }
  if (o.trace) {
    fprintf(stderr, "k6emu trace: %zu accesses\n", result.Trace.size());
    fputs(k6emu::FormatTrace(result.Trace).c_str(), stderr);
  }
  if (o.count) {
    fprintf(stderr, "k6emu instructions: %llu\n",
            (unsigned long long)result.Instructions);
    // The index is the INT 21h function number in AH; functions that were not called are left out.
    for (int ah = 0; ah < 256; ++ah)
      if (result.DosCalls[ah])
        fprintf(stderr, "k6emu int21 %02Xh: %u\n", ah, result.DosCalls[ah]);
    fprintf(stderr, "k6emu elapsed: %.9f s\nk6emu interrupts off: %.3f us\n",
            result.ElapsedSeconds, result.LongestCliMicros);
    for (const k6emu::FileAttributes &file : result.Attributes) {
      // Built in table order, so the line always reads as RHSA with gaps. With none of the four
      // set it ends in the equals sign, a form that --attrib accepts as input.
      std::string letters;
      for (const auto &a : kAttributeLetters)
        if (file.Attributes & a.bit)
          letters += a.letter;
      fprintf(stderr, "k6emu attrib %s=%s\n", file.Path.c_str(),
              letters.c_str());
    }
  }
  // A program may itself exit with 125; only the message on stderr tells that apart from a failed
  // run.
  return exited ? status : 125;
}

} // namespace

int main(int argc, char **argv) {
  Options o = Parse(argc, argv);
  Prepare(&o);
  // A nonempty device chooses the driver path. Parse has already put the file into program and its
  // arguments into tail, so both calls take the same three members.
  k6emu::Result result = o.device.empty()
                             ? k6emu::Run(o.config, o.program, o.tail)
                             : k6emu::LoadDevice(o.config, o.program, o.tail);
  return Report(o, result);
}
