// What a run of the emulated PC gives back: how it ended, the program's
// output, every port and MSR access in order, the counts, and the state of
// the power block and the clocks at its end. The machine's parts fill it
// in, so it stands apart from the machine's interface.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "emu/config.h"

namespace k6emu {

enum class AccessKind : uint8_t { In, Out, Wrmsr, Rdmsr };

// The mode of an access: Virtual86 runs under the memory manager, and
// Protected follows a VCPI client's switch.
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

// CR0 and FLAGS at entry are those a BIOS leaves: CR0 holds ET with the caches
// on, and FLAGS has IF set.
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

} // namespace k6emu
