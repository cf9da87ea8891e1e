/*
 * Turns the emulator's command line into an Options record. One table of rows drives both the
 * parsing and the help text, so an option is added in a single place. ParseOptions builds
 * getopt_long's table from the rows and runs the setter of the row it matches, which checks the
 * value and stores it in Options or in its config. The words left after the options go to
 * TakeProgram, which must run last because its rules depend on whether --device or --tail was
 * given. Usage errors found here go to Die, which ends the run with status 125.
 */
#include "emu/cli/cli_options.h"

#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>

#include "emu/cli/cli_values.h"

namespace k6emu {
namespace {

// Declared ahead because the setter of the help row calls it, while its body walks kRows and so
// has to come after the table.
void PrintHelp();

// An option is one row: its name without "--", the name of its value in
// the help (none for a flag), the help text (its lines apart by '\n') and
// what it sets.
struct Row {
  const char *name;
  // Null marks a flag: ParseOptions then registers the option as taking no argument, and the help
  // shows no value name.
  const char *argument;
  // PrintHelp indents the lines after the first and ends the last one, so the text carries neither
  // indentation nor a final newline.
  const char *help;
  // A plain function pointer, so a setter is a lambda without captures and reaches its target
  // through o alone. For a flag, v.text is empty.
  void (*set)(Options &o, const Value &v);
};

// The order here is the order of the help. A row's position is also its getopt code, but that is
// worked out at run time, so rows can be added or moved freely. getopt_long accepts unambiguous
// abbreviations, so a new name can make a shortened form of an existing one ambiguous. The rows
// for --vcpi and --windows set just their own flag; the --v86 they imply is not set in this table.
const Row kRows[] = {
    {"drive-c", "DIR", "host folder of C:\\ (default: the current directory)",
     [](Options &o, const Value &v) { o.driveC = v.text; }},
    {"cwd", "DIR", "host folder of the current directory (default: C:\\)",
     [](Options &o, const Value &v) { o.cwd = v.text; }},
    {"tail", "TEXT",
     "the raw command tail instead of ARGs; C escapes\n"
     "(\\t \\r \\n \\\\ \\xHH) are allowed",
     [](Options &o, const Value &v) {
       if (!Unescape(v.text, &o.tail))
         v.Refuse("\\x needs hex digits");
       // Kept apart from the text because an empty tail is a valid request: --tail "" must still
       // exclude ARGs and --device.
       o.haveTail = true;
     }},
    {"epmr", "VALUE", "EPMR (MSR C0000086h) at the start, e.g. 0xFFF1",
     [](Options &o, const Value &v) {
       o.epmr = v.Number();
       // Presence has its own flag because 0 is a number like another and could not stand for "not
       // given". The same holds for haveBvc.
       o.haveEpmr = true;
     }},
    {"bvc", "VALUE", "BVC (I/O base + 8) at the start; counts as written",
     [](Options &o, const Value &v) {
       o.bvc = v.Number();
       o.haveBvc = true;
     }},
    {"state", "FILE",
     "load the power state and the clocks from FILE if it\n"
     "exists (before --epmr/--bvc apply), save them there\n"
     "at the end",
     [](Options &o, const Value &v) { o.statePath = v.text; }},
    {"bus-mhz", "F", "the bus clock in MHz (default 100; e.g. 66.67, 133)",
     [](Options &o, const Value &v) {
       // A clock of 0 parses as a number but is refused along with text that does not parse.
       if (!ParseDecimal(v.text, &o.config.BusMhz) || !o.config.BusMhz)
         v.Refuse("not a clock in MHz: " + v.text);
     }},
    {"pins", "M",
     "the multiplier the board's pins choose at reset:\n"
     "2.0 3.0 3.5 4.0 4.5 5.0 5.5 6.0 (default 5.5). The\n"
     "core clock, which RDTSC counts, is the bus clock\n"
     "times the multiplier in force; a BVC write with\n"
     "SGTC set stops the core for SGTC x 4096 bus clocks\n"
     "(the TSC too) and with BDC = 10b then sets IBF's",
     [](Options &o, const Value &v) {
       if (!ParseMultiplier(v.text, &o.config.PinsMultiplier))
         v.Refuse("none of 2.0 3.0 3.5 4.0 4.5 5.0 5.5 6.0: " + v.text);
     }},
    {"cpu", "V,F,M[,S]",
     "CPUID vendor, family, model, stepping\n"
     "(default: AuthenticAMD,5,13,0)",
     [](Options &o, const Value &v) { ParseCpu(v, &o.config.Cpu); }},
    {"l2", "KB",
     "an L2 cache of KB KiB (0-65535; 128 a K6-2+, 256 a\n"
     "K6-III+): CPUID 8000_0000h reports 8000_0006h, which\n"
     "gives KB in ECX's high word, 4-way, 32-byte lines\n"
     "(by default the extended leaves read zeros)",
     [](Options &o, const Value &v) {
       // The upper bound is the width of the field that reports the size, the high 16 bits of ECX.
       o.config.Cpu.L2Kib = int(v.Bounded(0, 0xFFFF));
     }},
    {"no-cpuid", nullptr, "a 486 without CPUID (EFLAGS.ID not toggleable)",
     [](Options &o, const Value &) { o.config.Cpu.HasCpuid = false; }},
    {"386", nullptr,
     "a 386: no CPUID, EFLAGS.ID and AC not toggleable,\n"
     "#UD on CPUID, WBINVD, INVD, INVLPG, BSWAP, CMPXCHG,\n"
     "XADD, RDTSC, RDMSR, WRMSR; #GP on a MOV to CR0 that\n"
     "sets CD or NW",
     [](Options &o, const Value &) {
       o.config.Cpu.Is386 = true;
       // A 386 has no CPUID either, so this clears the same flag as --no-cpuid.
       o.config.Cpu.HasCpuid = false;
     }},
    {"device", "\"FILE ARGS\"",
     "load FILE as a config.sys driver instead of a\n"
     "program: DEVICE=C:\\...\\FILE ARGS (its DOS path, as\n"
     "for a PROGRAM), its INIT request, strategy then\n"
     "interrupt routine. Prints the driver's output, then\n"
     "\"k6emu device: ...\" (status, break address, bytes\n"
     "resident, DOS stack used) on stderr; exit status 0,\n"
     "or 125 when it breaks DOS's rules (a changed\n"
     "register, the done bit clear, memory kept, a call\n"
     "INIT may not make)",
     [](Options &o, const Value &v) { o.device = v.text; }},
    {"device-form", "FORM",
     "the text as this kernel builds it: msdos (the line\n"
     "as written, then CR LF; the default), msdos-bare\n"
     "(as msdos, but with no ARGS the path, a blank and\n"
     "LF), freedos (upper-cased, then blank CR LF NUL)",
     [](Options &o, const Value &v) {
       o.config.DeviceForm = ParseDeviceForm(v);
     }},
    {"v86", nullptr,
     "virtual-8086 mode under a memory manager: SMSW\n"
     "shows PE; WRMSR, RDMSR, CR moves and WBINVD trap;\n"
     "INT 67h reaches its EMS driver, which answers\n"
     "AX=DExxh with AH=84h (no VCPI)",
     [](Options &o, const Value &) { o.config.Cpu.Virtual86 = true; }},
    {"vcpi", nullptr,
     "the memory manager is a VCPI server (implies\n"
     "--v86): DE0Ch switches to protected mode at level 0\n"
     "and its far call back returns; a rule of VCPI or of\n"
     "protected mode that the client breaks ends the run",
     [](Options &o, const Value &) { o.config.Vcpi = true; }},
    {"vcpi-fail", "CALL", "the server refuses CALL (de01 or de0c) with AH=80h",
     [](Options &o, const Value &v) {
       o.config.VcpiFail = ParseVcpiFailure(v);
     }},
    {"vcpi-busy-tss", nullptr,
     "on the way back the server leaves the client's TSS\n"
     "descriptor busy, as LTR left it (by default it\n"
     "marks it available, as JEMMEX and DOSBox do)",
     [](Options &o, const Value &) { o.config.VcpiBusyTss = true; }},
    {"nmi", "POINT",
     "one NMI, through the client's IDT, at POINT:\n"
     "client:N (before the client's Nth instruction in\n"
     "protected mode, counted across trips), server-in\n"
     "(in the server's 32-bit code after its LIDT of the\n"
     "client's IDT) or server-out (at the server's entry\n"
     "after the far call back); its handler must return\n"
     "there. Prints \"k6emu nmi: trip N at CS:EIP\" or\n"
     "\"k6emu nmi: not taken\" to stderr after the run",
     [](Options &o, const Value &v) { ParseNmi(v, &o.config); }},
    {"windows", nullptr,
     "a Windows DOS box (implies --v86): INT 2Fh AX=1600h\n"
     "reports 4.10, and asking it for VCPI ends the run",
     [](Options &o, const Value &) { o.config.Windows = true; }},
    {"no-ems", nullptr, "no EMS driver: the INT 67h vector is 0000:0000",
     [](Options &o, const Value &) { o.config.NoEms = true; }},
    {"fill", "BYTE",
     "fill the memory a program or driver gets beyond its\n"
     "file (the rest of its block, free memory, a driver's\n"
     "memory up to its end address) with BYTE (default 0)",
     [](Options &o, const Value &v) {
       // The bounds are those of the target type, so the cast drops no bits.
       o.config.Fill = uint8_t(v.Bounded(0, 0xFF));
     }},
    {"block", "PARAS",
     "the program's memory block in paragraphs, the PSP\n"
     "included (PSP:0002h = PSP + PARAS); a .com with less\n"
     "than 1000h gets SP at its top (default: to the end of\n"
     "memory, A000h, or F000h loaded high)",
     [](Options &o, const Value &v) {
       o.config.Block = uint16_t(v.Bounded(1, 0xFFFF));
     }},
    {"device-end", "SEG:OFF",
     "the end address (hex) at 0Eh of a driver's INIT\n"
     "request (default A000:0000, F000:0000 loaded high)",
     [](Options &o, const Value &v) { o.config.DeviceEnd = FarPointer(v); }},
    {"load-high", "SEG",
     "load the program's PSP (its environment stays low) or\n"
     "the driver at segment SEG, e.g. 0xC800, in an upper\n"
     "memory block up to EFFFh whose pages lie above 1 MB\n"
     "physically (needs --v86 or --vcpi)",
     [](Options &o, const Value &v) {
       // Just the range is checked here: --v86 or --vcpi may still follow on the command line, so
       // a setter cannot tell whether one is given.
       o.config.LoadHigh = uint16_t(v.Bounded(1, 0xFFFF));
     }},
    {"bus-master", nullptr,
     "a bus master is moving data: a transition started\n"
     "with interrupts on, or the cache on or not flushed,\n"
     "hangs the machine (the run ends with 125)",
     [](Options &o, const Value &) { o.config.BusMaster = true; }},
    {"input", "LINE", "a line typed at the console (repeatable, in order)",
     [](Options &o, const Value &v) { o.config.InputLines.push_back(v.text); }},
    {"input-file", "FILE", "FILE behind handle 0, as after \"< FILE\"",
     [](Options &o, const Value &v) { o.config.InputFile = v.text; }},
    {"break-at", "N",
     "Ctrl-Break at the Nth console read that waits for a\n"
     "line",
     [](Options &o, const Value &v) {
       o.config.BreakAtRead = unsigned(v.Number());
     }},
    {"disk-free", "BYTES", "bytes by which writes may still grow files",
     [](Options &o, const Value &v) { o.config.DiskFree = v.Number(); }},
    {"write-fail", "N",
     "the Nth write (40h) to a file fails with error 1Dh\n"
     "(write fault) and writes nothing",
     [](Options &o, const Value &v) {
       // Writes are counted from 1, so 0 would name none and is refused; the upper bound makes the
       // cast to unsigned lossless.
       o.config.WriteFailAt = unsigned(v.Bounded(1, UINT32_MAX));
     }},
    {"attrib", "PATH=RHSA",
     "give the file at the DOS path PATH (which must\n"
     "exist) these attributes at the start: letters of\n"
     "R (read-only, the host's write permission), H\n"
     "(hidden), S (system), A (archive), or none\n"
     "(repeatable)",
     [](Options &o, const Value &v) {
       // Repeated options add to the list in command-line order instead of replacing the earlier
       // one, as --input does too.
       o.config.Attributes.push_back(ParseAttributes(v));
     }},
    {"boot-drive", "X",
     "the boot drive that INT 21h AX=3305h reports\n"
     "(default C); only C: has a folder, so on another\n"
     "every file call fails with error 3",
     [](Options &o, const Value &v) {
       // Exactly one character is taken, so "C:" is refused. The cast matters because isalpha is
       // undefined for negative values, which a plain char above 7Fh can have.
       if (v.text.size() != 1 || !isalpha((unsigned char)v.text[0]))
         v.Refuse("a drive letter, not " + v.text);
       // Stored in upper case, so "d" and "D" give the same drive.
       o.config.BootDrive = char(toupper((unsigned char)v.text[0]));
     }},
    {"kernel", "NAME",
     "the DOS that INT 21h AH=30h reports: msdos622 (6.22,\n"
     "OEM FFh; the default), freedos (7.10, OEM FDh),\n"
     "win98 (7.10, OEM FFh)",
     [](Options &o, const Value &v) { o.config.Kernel = ParseKernel(v); }},
    {"max-handles", "N",
     "handle table size, handles 0..4 included (default 20)",
     [](Options &o, const Value &v) {
       o.config.MaxHandles = unsigned(v.Number());
     }},
    {"max-insns", "N",
     "instruction limit (default 200000000); each REP\n"
     "iteration is one instruction and one core clock",
     [](Options &o, const Value &v) { o.config.MaxInstructions = v.Number(); }},
    {"trace", nullptr,
     "after the run, print \"k6emu trace: N accesses\" and\n"
     "one line per access to stderr, e.g.\n"
     "  WRMSR 0xC0000086 64 0x000000000000FFF1\n"
     "  OUT   0xFFF8 32 0x0000126A IF=0 CD=1 flushed=1\n"
     "  IN    0x0080 8 0xFF\n"
     "an access in protected mode adds its level, e.g.\n"
     "\" PM0\", before the \" IF=.. CD=.. flushed=..\"",
     [](Options &o, const Value &) { o.trace = true; }},
    {"trace-timer", nullptr,
     "the trace shows the timer's ports 40h-43h and 61h\n"
     "and the BIOS's EOI too",
     [](Options &o, const Value &) { o.config.TraceTimer = true; }},
    {"count", nullptr,
     "after the run, print \"k6emu instructions: N\",\n"
     "\"k6emu int21 XXh: N\" per INT 21h function,\n"
     "\"k6emu elapsed: S s\" (emulated time) and \"k6emu\n"
     "interrupts off: U us\" (the longest stretch) to\n"
     "stderr, and \"k6emu attrib PATH=RHSA\" for each file\n"
     "given, created, written, renamed or set attributes\n"
     "(its attributes at the end)",
     [](Options &o, const Value &) { o.count = true; }},
    {"help", nullptr, "this text",
     [](Options &, const Value &) {
       PrintHelp();
       // Leaves while the options are still being read, so --help needs no PROGRAM and whatever
       // follows it is not looked at. A bad option before it is still reported first.
       exit(0);
     }},
};

constexpr size_t kRowCount = sizeof kRows / sizeof kRows[0];

// The help's text column: an option whose name and value reach it gets one
// blank before its text instead.
constexpr int kHelpColumn = 21;

// Prints the usage, then each row's name, value and help from the table,
// then the state file's lines.
void PrintHelp() {
  fputs("Usage: k6emu [options] PROGRAM [ARG...]\n"
        "       k6emu [options] --device \"FILE [ARGS]\"\n"
        "Runs a DOS .exe or .com in real mode, or in virtual-8086 mode under "
        "a\n"
        "memory manager, on an emulated PC with an AMD K6-2+ and records "
        "every\n"
        "port and MSR access. The command tail is a blank followed by the "
        "ARGs\n"
        "joined by blanks. The program's stdout and stderr go to k6emu's; the\n"
        "exit status is the program's exit code, or 125 when the run ends\n"
        "otherwise (fault, unsupported call, limit, Ctrl-Break without a\n"
        "handler, a broken VCPI rule, a write outside the memory the program\n"
        "owns, load error), with \"k6emu: <reason>\" on stderr. The "
        "environment\n"
        "ends in PROGRAM's DOS path: C:\\DIR\\NAME.EXE for a file below "
        "--drive-c,\n"
        "C:\\NAME.EXE for one outside it.\n"
        "\n"
        "Options:\n",
        stdout);
  for (const Row &row : kRows) {
    // printf returns the number of characters it wrote, which gives the column reached so far. For
    // "  --cwd DIR" that is 7 + 4 = 11, so 10 blanks follow to reach column 21.
    int width = printf("  --%s", row.name);
    if (row.argument)
      width += printf(" %s", row.argument);
    // An empty string printed in a field of the given width yields that many blanks. --device with
    // its value takes 22 columns, past the help column, so it gets one blank.
    printf("%*s", width < kHelpColumn ? kHelpColumn - width : 1, "");
    // Goes character by character so that a newline in the text can be followed by the indentation
    // of the help column.
    for (const char *c = row.help; *c; ++c)
      if (*c == '\n')
        printf("\n%*s", kHelpColumn, "");
      else
        putchar(*c);
    putchar('\n');
  }
  fputs("\n"
        "State file: lines \"epmr 0x...\", \"bvc 0x...\", \"bvc-written "
        "0|1\",\n"
        "\"multiplier M\" (in force), \"tsc 0x...\" and \"time-ns N\" (since "
        "reset).\n",
        stdout);
}

// PROGRAM and its tail come after the options; with --device the driver's
// line names the file and its arguments instead.
void TakeProgram(int argc, char **argv, int i, Options *o) {
  // The text doubles as the flag, so an empty --device value counts as none given.
  if (!o->device.empty()) {
    if (i < argc || o->haveTail)
      Die("--device runs no PROGRAM and takes no --tail");
    // Splits at the first blank or tab: "drv.sys /x" gives the program "drv.sys" and the tail "
    // /x", which keeps its leading blank.
    size_t blank = o->device.find_first_of(" \t");
    o->program = o->device.substr(0, blank);
    // Without a blank, substr(0, npos) above has taken the whole text, but substr(npos) would
    // throw, so the tail stays empty.
    if (blank != std::string::npos)
      o->tail = o->device.substr(blank);
  } else {
    if (i >= argc)
      Die("no PROGRAM given (see --help)");
    // Steps past PROGRAM, so that i now stands at its first ARG.
    o->program = argv[i++];
  }
  // With --device neither condition can hold any more, since the branch above has refused both.
  if (o->haveTail && i < argc)
    Die("--tail and program arguments exclude each other");
  // Puts one blank before each ARG, so "PROG a b" gives the tail " a b" and a PROGRAM without ARGs
  // an empty one. Quotes removed by the host's shell are not put back.
  if (!o->haveTail)
    for (; i < argc; ++i)
      o->tail += std::string(" ") + argv[i];
}

} // namespace

// Callers rely on this not returning: TakeProgram reads argv[i] straight after the check that a
// word is left. The status is the one the help promises for a run that ends otherwise than by the
// program's own exit.
[[noreturn]] void Die(const std::string &message) {
  fprintf(stderr, "k6emu: %s\n", message.c_str());
  exit(125);
}

// Setters run in command-line order, so the last of several plain values wins.
Options ParseOptions(int argc, char **argv) {
  // getopt_long reads the rows as its table; each row's code is its index
  // past 255, where no short option's code can be.
  static option longOptions[kRowCount + 1];
  // Fills all entries but the last, which stays zero as static storage and is the terminator
  // getopt_long requires. The null third member makes getopt_long return the code itself: 256 for
  // the first row, 257 for the second.
  for (size_t i = 0; i < kRowCount; ++i)
    longOptions[i] = {kRows[i].name,
                      kRows[i].argument ? required_argument : no_argument,
                      nullptr, int(256 + i)};
  Options o;
  // The messages of a usage error are ours, with exit status 125.
  opterr = 0;
  int id, index = 0;
  // "+" stops at the first word that is no option, because PROGRAM's own
  // arguments may look like options.
  while ((id = getopt_long(argc, argv, "+:", longOptions, &index)) != -1) {
    // The ":" in the option string makes a missing value come back as ':' instead of '?'. The
    // option was then the last word, so it is the one just before optind.
    if (id == ':')
      Die(std::string(argv[optind - 1]) + " needs a value (see --help)");
    // An unknown short option leaves its letter in optopt; an unknown long
    // one leaves optind past it.
    if (id == '?')
      Die("unknown option " +
          (optopt ? std::string("-") + char(optopt) : argv[optind - 1]) +
          " (see --help)");
    // The option string names no short options, so once ':' and '?' are dealt with, id is a code
    // from the table and the subtraction gives back its row.
    const Row &row = kRows[id - 256];
    // optarg is null for a flag, and a std::string must not be built from null. The name comes
    // from the row, so messages show it in full even when the user abbreviated it.
    row.set(o, Value{std::string("--") + row.name, optarg ? optarg : ""});
  }
  // optind is now the first word after the options: in "k6emu --cwd d PROG a" it is 3, which makes
  // PROG the program and " a" its tail.
  TakeProgram(argc, argv, optind, &o);
  return o;
}

} // namespace k6emu
