// An emulated PC with an AMD K6-2+ that runs one DOS program in real mode,
// or in virtual-8086 mode under a memory manager that may be a VCPI server,
// and records every port and model-specific-register access.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace k6emu {

enum class AccessKind : uint8_t { In, Out, Wrmsr, Rdmsr };

// Virtual86: under the memory manager; Protected: a VCPI client's switch.
enum class CpuMode : uint8_t { Real, Virtual86, Protected };

struct Access {
  AccessKind Kind;
  uint32_t Address; // port number or MSR number
  uint8_t Width;    // bits: 8, 16, 32 (ports) or 64 (MSRs)
  uint64_t Value;
  bool InterruptsOff = false; // IF clear at the access
  // A BVC write that starts a transition (SGTC nonzero), and the rest of
  // its guard: CR0.CD set, and a WBINVD since CD was set.
  bool Transition = false;
  bool CacheOff = false, Flushed = false;
  CpuMode Mode = CpuMode::Real;
  uint8_t Cpl = 0; // privilege level: 3 in virtual-8086 mode
};

struct Cpu {
  bool HasCpuid = true; // false: a 486 without CPUID, EFLAGS.ID stuck
  // A 386 (HasCpuid then counts as false): EFLAGS.ID and AC are stuck, the
  // 486's and Pentium's instructions (CPUID, WBINVD, INVD, INVLPG, BSWAP,
  // CMPXCHG, XADD, RDTSC, RDMSR, WRMSR) are #UD, and a MOV to CR0 that sets
  // CD or NW is #GP: it has no cache control.
  bool Is386 = false;
  std::string Vendor = "AuthenticAMD";
  uint8_t Family = 5, Model = 13, Stepping = 0;
  // The L2 cache in KiB that CPUID 8000_0006h reports in ECX's high word,
  // 128 on a K6-2+ and 256 on a K6-III+. Below 0 the processor has no
  // extended leaves: 8000_0000h reads zeros as every unknown leaf does.
  int L2Kib = -1;
  // A memory manager runs DOS in virtual-8086 mode: SMSW shows PE; WRMSR,
  // RDMSR and the other privileged instructions fault.
  bool Virtual86 = false;
};

// EPMR (MSR 0xC0000086) and the BVC register at I/O base + 8.
struct PowerState {
  uint64_t Epmr = 0;
  uint32_t Bvc = 0x0000000A; // VIDO resets to 01010b
  bool BvcWritten = false;   // until the first write, IBF (bits 7..5) reads 0
};

// The multiplier each IBF code (BVC bits 7..5) selects: 4.5 5.0 4.0 5.5 2.0
// 3.0 6.0 3.5; the board's pins choose one of them at reset.
extern const double kMultiplierByCode[8];
// Whether value is one of them.
bool IsMultiplier(double value);

// The TSC at reset, as if the boot had run for nearly 2^32 core clocks: a
// measurement soon after carries into EDX, which a program that keeps only
// EAX gets wrong.
constexpr uint64_t kTscAtReset = (uint64_t(1) << 32) - 1000000;

// The clocks carried from one run to the next: the multiplier in force,
// the TSC and the time since reset.
struct TimeState {
  double Multiplier = 0; // 0: the pins' (Config::PinsMultiplier)
  uint64_t Tsc = kTscAtReset;
  uint64_t Nanoseconds = 0;
};

// How the kernel hands a driver the text of its DEVICE= line (the far
// pointer at 12h of the INIT request); drivers meet all three in the field.
enum class DeviceForm {
  MsDos,     // the line as written, case kept, then CR LF
  MsDosBare, // as MsDos, but with no argument the path, a blank and LF
  FreeDos,   // the line upper-cased, then a blank, CR, LF and NUL
};

// A VCPI call that the server refuses with AH=80h.
enum class VcpiFailure : uint8_t { None, De01, De0c };

// Where one non-maskable interrupt arrives while a VCPI client's IDT is
// loaded: before the client's NmiAt-th instruction in protected mode
// (counted across trips, the handlers' included), in the server's 32-bit
// code after its LIDT of the client's IDT on the way in, or at its entry
// after the client's far call back.
enum class NmiPoint : uint8_t { None, Client, ServerIn, ServerOut };

// The DOS kernel that answers INT 21h AH=30h: its version and OEM number.
enum class DosKernel : uint8_t {
  MsDos622,  // 6.22, OEM FFh (Microsoft)
  FreeDos,   // 7.10, OEM FDh, as recent FreeDOS kernels report
  Windows98, // 7.10, OEM FFh: the DOS that Windows 98 boots
};

// A file's DOS attributes: read-only 01h, hidden 02h, system 04h, archive
// 20h. Path is a DOS path, e.g. C:\CONFIG.SYS.
struct FileAttributes {
  std::string Path;
  uint8_t Attributes = 0;
};

// Config::DeviceEnd's default: the end of memory, A000:0000, or F000:0000
// for a driver loaded high.
constexpr uint32_t kDefaultDeviceEnd = UINT32_MAX;

struct Config {
  std::string DriveC;     // host folder for C:\ (required)
  std::string CurrentDir; // host folder of the current directory; empty: DriveC
  k6emu::Cpu Cpu;
  PowerState Power;
  std::vector<std::string> InputLines; // typed at the console, in order
  std::string InputFile;    // host file behind handle 0 ("< FILE"); empty: none
  unsigned BreakAtRead = 0; // Ctrl-Break at this console read; 0: never
  uint64_t DiskFree = UINT64_MAX; // bytes that writes may still add
  unsigned MaxHandles = 20;       // the process's handle table, 0..4 included
  // The WriteFailAt-th INT 21h AH=40h on a file handle fails with error
  // 1Dh (write fault) and writes nothing; 0: never.
  unsigned WriteFailAt = 0;
  // Attributes the files have at the start; each file must exist.
  std::vector<FileAttributes> Attributes;
  // The drive DOS booted from (INT 21h AX=3305h), 'A' to 'Z'. Only C: has
  // a folder behind it: another boot drive is a missing one, on which every
  // file call fails with error 3 (path not found) as on any other drive.
  char BootDrive = 'C';
  DosKernel Kernel = DosKernel::MsDos622;
  uint64_t MaxInstructions = 200000000;
  // The clocks: the bus, the multiplier the board's pins choose at reset,
  // and the time the run starts at. The core clock is BusMhz times the
  // multiplier in force.
  double BusMhz = 100;
  double PinsMultiplier = 5.5;
  TimeState Time;
  // The trace shows the timer's ports (40h-43h, 61h) and the BIOS's EOI
  // too; by default it leaves them out.
  bool TraceTimer = false;
  // A bus master is moving data (a sound card's DMA, a busmastering disk):
  // a transition started with interrupts on, or the cache on or not
  // flushed, ends the run as a Hang, as the chip misses the snoop cycles.
  bool BusMaster = false;
  // The memory manager. Its EMS driver answers INT 67h in virtual-8086
  // mode: AX=DExxh with AH=84h (not supported) unless it is a VCPI server
  // (Vcpi). Windows: a Windows DOS box, which INT 2Fh AX=1600h reports and
  // which no program may ask for VCPI. Both imply Cpu.Virtual86.
  bool Vcpi = false;
  bool Windows = false;
  VcpiFailure VcpiFail = VcpiFailure::None;
  // The server leaves the client's TSS descriptor busy, as LTR left it,
  // on the way back; by default it marks it available again, as JEMMEX
  // and DOSBox do.
  bool VcpiBusyTss = false;
  NmiPoint Nmi = NmiPoint::None;
  uint64_t NmiAt = 0; // NmiPoint::Client: 1 is the first instruction
  bool NoEms = false; // no EMS driver: the INT 67h vector is 0000:0000
  k6emu::DeviceForm DeviceForm = k6emu::DeviceForm::MsDos; // LoadDevice only
  // Memory as DOS and the memory manager hand it over. Fill: every byte a
  // program or driver gets that its file does not fill (the rest of its
  // block, free memory and so blocks from INT 21h 48h, a driver's memory up
  // to its end address). Block: the program's block in paragraphs, the PSP
  // included (PSP:0002h = PSP + Block); 0 runs it to the end of memory.
  // DeviceEnd: SEG << 16 | OFF at 0Eh of a driver's INIT request;
  // kDefaultDeviceEnd is the end of memory. LoadHigh: the segment of the
  // PSP (or of the driver) in an upper memory block that the memory
  // manager maps from memory above 1 MB; 0 loads it low. It needs
  // Cpu.Virtual86.
  uint8_t Fill = 0;
  uint16_t Block = 0;
  uint32_t DeviceEnd = kDefaultDeviceEnd;
  uint16_t LoadHigh = 0;
};

// CR0 and FLAGS at entry: ET with the caches on, as a BIOS leaves CR0, and
// IF set.
constexpr uint32_t kEntryCr0 = 0x00000010;
constexpr uint32_t kEntryFlags = 0x0202;

enum class Outcome {
  Exited,    // INT 21h/4Ch or INT 20h; ExitCode holds the code
  BreakExit, // Ctrl-Break with DOS's own INT 23h handler
  CpuFault,  // an exception the program did not expect (#GP, #UD, ...)
  InstructionLimit,
  Unsupported, // an interrupt or INT 21h function the machine lacks
  LoadError,
  // A real machine hangs: an unguarded transition while a bus master was
  // busy, or code run in the interrupt table (a jump through a null vector).
  Hang,
  DeviceDone,   // a driver's INIT returned by DOS's rules (LoadDevice)
  DeviceFailed, // a driver's INIT broke them: Message says how
  // A VCPI client broke a rule of the server or of protected mode that
  // resets or hangs a real machine: Message names it.
  ServerFault,
  // A write outside the memory the program or driver owns, or a memory
  // control block chain DOS finds corrupted: Message names the place.
  MemoryFault,
};

// A driver's INIT request as the driver left it (LoadDevice).
struct DeviceInit {
  uint16_t LoadSegment = 0; // the image is at LoadSegment:0000
  uint16_t Status = 0;      // bit 8 done, bit 15 error, bits 7..0 its code
  uint8_t Units = 0;
  uint32_t BreakAddress = 0; // segment << 16 | offset, as returned at 0Eh
  uint32_t Resident = 0;     // bytes DOS keeps: 0 when it drops the driver
  uint16_t StackUsed = 0;    // bytes of DOS's stack the two calls used,
                             // at level 0 too
};

struct Result {
  k6emu::Outcome Outcome = k6emu::Outcome::LoadError;
  int ExitCode = -1;
  std::string Stdout, Stderr;  // handles 1 and 2, byte for byte
  std::vector<Access> Trace;   // in program order
  uint64_t Instructions = 0;   // executed from entry to exit
  uint32_t DosCalls[256] = {}; // INT 21h calls, by function (AH)
  std::string Message;         // what went wrong, for every outcome but Exited
  PowerState Power;            // at the end of the run
  uint32_t Cr0 = 0, Flags = 0; // at the end of the run
  DeviceInit Device;           // LoadDevice only
  unsigned VcpiTrips = 0;      // round trips to protected mode and back
  // Where Config::Nmi was taken (CS:EIP, e.g. "0008:00110110") and in
  // which trip (1 the first); 0 and empty when it never was.
  unsigned NmiTrip = 0;
  std::string NmiWhere;
  TimeState Time;            // at the end of the run
  double ElapsedSeconds = 0; // emulated time of the run, stop grants too
  // The longest stretch with IF clear outside protected mode (one through
  // a VCPI round trip counts whole), an unfinished one included.
  double LongestCliMicros = 0;
  bool Timer0Reprogrammed = false; // a mode byte for counter 0, or port 40h
  bool SpeakerOn = false;          // port 61h bits 0 and 1 set at once
  // The attributes at the end of every file that Config::Attributes named
  // or that the program created, wrote, renamed or set attributes of and
  // did not delete, by DOS path in sorted order.
  std::vector<FileAttributes> Attributes;
};

// Runs a DOS .exe or .com. commandTail is the raw tail placed at PSP:81h
// (at most 126 bytes; DOS puts a blank before the first word).
Result Run(const Config &config, const std::string &programPath,
           const std::string &commandTail);

// Loads a device driver as DOS does for a DEVICE= line in config.sys: the
// flat image at offset 0 of a paragraph, an INIT request whose text is
// DeviceText(config.DeviceForm, the driver's DOS path, arguments), a far
// call to its strategy routine and one to its interrupt routine. Each call
// must return every register, the segment registers included. Only INT 21h
// functions 01h-0Ch and 30h exist during INIT. The driver must set the done
// bit and keep no memory.
Result LoadDevice(const Config &config, const std::string &driverPath,
                  const std::string &arguments);

// The text after DEVICE= as a kernel of this form builds it from the
// driver's DOS path (e.g. C:\ZARMOINI.SYS) and its arguments as written (a
// blank first, as for a command tail; empty for none).
std::string DeviceText(DeviceForm form, const std::string &path,
                       const std::string &arguments);

// One line per access, e.g. "OUT   0xFFF8 32 0x0000126A"; one made in
// protected mode adds its level, e.g. " PM0"; a transition's line ends in
// its guard, e.g. " IF=0 CD=1 flushed=1".
std::string FormatTrace(const std::vector<Access> &trace);

} // namespace k6emu
