// What the emulated PC is made of at the start of a run: the processor,
// the power state and the clocks carried from the last run, the memory
// manager, the console and files, and the memory DOS hands over. The
// machine's parts read it; the timer does too, which is why it stands apart
// from the machine's interface.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace k6emu {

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

// The power state is EPMR (MSR 0xC0000086) and the BVC register at I/O
// base + 8, the two registers a run may leave to the next.
struct PowerState {
  uint64_t Epmr = 0;
  uint32_t Bvc = 0x0000000A; // VIDO resets to 01010b
  bool BvcWritten = false;   // until the first write, IBF (bits 7..5) reads 0
};

// The multiplier each IBF code (BVC bits 7..5) selects: 4.5 5.0 4.0 5.5 2.0
// 3.0 6.0 3.5; the board's pins choose one of them at reset.
extern const double kMultiplierByCode[8];
// IsMultiplier tells whether value is one of them, since no other can be in
// force.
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

// The form names how the kernel hands a driver the text of its DEVICE= line
// (the far pointer at 12h of the INIT request); drivers meet all three in
// the field, so each can be chosen.
enum class DeviceForm {
  MsDos,     // the line as written, case kept, then CR LF
  MsDosBare, // as MsDos, but with no argument the path, a blank and LF
  FreeDos,   // the line upper-cased, then a blank, CR, LF and NUL
};

// The text after DEVICE= as a kernel of this form builds it from the
// driver's DOS path (e.g. C:\ZARMOINI.SYS) and its arguments as written (a
// blank first, as for a command tail; empty for none).
std::string DeviceText(DeviceForm form, const std::string &path,
                       const std::string &arguments);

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

// Config::DeviceEnd's default stands for the end of memory, A000:0000, or
// F000:0000 for a driver loaded high.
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
  // The clocks are the bus, the multiplier the board's pins choose at reset,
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

} // namespace k6emu
