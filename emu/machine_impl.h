// The emulated PC's inside, shared by the files that implement it:
//   machine.cpp        the run: hooks, start, end, outcome, trace text
//   cpu.cpp            the code hook, privileged and probe instructions,
//                      CPUID, interrupts
//   power.cpp          the K6 power-management block behind IN and OUT
//   timer.cpp          the clocks: core clock and TSC, the 8254 timer,
//                      port 61h, IRQ0 at the PIC (timer.h, no unicorn)
//   machine_timer.cpp  the machine's side of them: the timer's ports,
//                      RDTSC's value, IRQ0 delivery, the BIOS's INT 08h
//   dos_services.cpp   INT 21h and the console
//   dos_files.cpp      the file system and handle table behind INT 21h
//   loader.cpp         memory, vectors and environment, then the program
//   device_loader.cpp  a config.sys driver's INIT, instead of a program
//   vcpi.cpp           the memory manager: INT 2Fh AX=1600h, the EMS
//                      driver's INT 67h, the VCPI server and its switches
//   vcpi_checks.cpp    what the server checks in a client's tables and
//                      far call back (vcpi_tables.h reads the tables)
// Internal to k6emu; emu/machine.h is the interface.
//
// Unicorn 2.0.1 facts the machine relies on (checked on the machine):
// - uc_emu_start takes the linear start address in 16-bit mode and derives
//   IP from the CS already set.
// - The code hook runs before its instruction; uc_emu_stop there keeps the
//   instruction from executing. Reading EIP inside a code hook yields the
//   linear address, so the hook's address argument is used instead.
// - Writing EIP inside a code hook does not skip the instruction: results
//   are fixed up at the next instruction's hook.
// - "int n" reaches UC_HOOK_INTR with EIP past the instruction, CPU
//   exceptions such as #DE arrive there too (EIP at the instruction); #UD
//   and accesses outside mapped memory end uc_emu_start with an error.
// - A REP string instruction reaches the code hook once per iteration, with
//   (E)CX before it, and once more with (E)CX = 0 when the count runs out;
//   one ended by REPE/REPNE's condition does not come back, and one that
//   starts with (E)CX = 0 comes once.
// - RDTSC runs in unicorn and loads the host's TSC; the machine puts its own
//   into EDX:EAX at the next instruction's hook.
// - An interrupt between two instructions: the code hook writes the frame
//   and CS:IP, stops the engine (so its instruction does not run) and the
//   run starts again at the handler; writing CS:IP alone would not keep
//   the instruction from running.
// - UC_HOOK_INSN cannot hook WRMSR/RDMSR; unicorn ignores WRMSR to unknown
//   MSRs and RDMSR returns 0 for them.
// - uc_emu_start derives IP as the start address minus the CS selector
//   times 16, even in protected mode, so the engine is never started there.
// - uc_reg_write of CR0 stores the value but leaves the translator in its
//   mode: setting PE that way does not enter protected mode (LLDT is then
//   #UD). A MOV to CR0 does. So a ROM stub of real instructions enters
//   protected mode (MOV CR3, LGDT, LIDT, MOV CR0, LLDT, LTR, LSS, a far
//   JMP), and uc_context_restore of the state saved at INT 67h leaves it.
// - With paging on, an access whose linear address is outside mapped
//   memory ends uc_emu_start as unmapped before any page walk; inside
//   mapped memory, a page that is not present raises #PF (vector 14 at
//   UC_HOOK_INTR, CR2 set).
#pragma once

#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include <unicorn/unicorn.h>

#include "emu/dos_files.h"
#include "emu/machine.h"
#include "emu/timer.h"

namespace k6emu {
namespace detail {

constexpr uint32_t kMemorySize = 0x110000; // 1 MiB and the HMA
// The VCPI server's page above the HMA, mapped with Config::Vcpi, and its
// protected-mode entry there (where JEMMEX's lies).
constexpr uint32_t kServerPage = kMemorySize;
constexpr uint32_t kServerEntry = kServerPage + 0x5F8;
constexpr uint16_t kEmmSegment = 0x0500; // the EMS driver's device header
constexpr uint16_t kEmmEntry = 0x0012;   // its INT 67h handler
constexpr uint16_t kEnvSegment = 0x0700;
constexpr uint16_t kPspSegment = 0x0800;
constexpr uint16_t kTopSegment = 0xA000; // 640 KiB
constexpr uint16_t kStubSegment = 0xF000;
constexpr uint32_t kStubLinear = uint32_t(kStubSegment) << 4;
constexpr uint32_t kStubBytes = 256 * 8; // vector n: F000:n*8
constexpr uint16_t kDosSegment = 0x0600; // a driver's request, text, stack
constexpr uint32_t kEpmr = 0xC0000086;
constexpr uint32_t kInterruptFlag = 1u << 9;
constexpr uint32_t kCacheDisable = 1u << 30; // CR0.CD
constexpr uint32_t kProtectionEnable = 1;    // CR0.PE
constexpr uint32_t kPaging = 1u << 31;       // CR0.PG

// The upper halves of the 32-bit registers at entry. Each is large enough
// that a 32-bit address built from it lands far above 1 MiB and faults.
extern const uint32_t kJunk[8];
extern const int kReg16[8];
extern const int kReg32[8];

const char *ExceptionName(uint32_t vector);
bool IsPrefix(uint8_t byte); // an x86 instruction prefix
std::string Hex(uint64_t value, int digits);

class Machine {
public:
  explicit Machine(const Config &config);
  ~Machine();

  Result Run(const std::string &programPath, const std::string &tail);
  Result RunDevice(const std::string &driverPath, const std::string &arguments);

private:
  enum class Pending { None, Rdmsr, ClearId, SmswRegister, SmswMemory, Rdtsc };
  // IF may have changed at the last instruction (CLI, STI, POPF, IRET);
  // after STI an interrupt waits for one more instruction.
  enum class WatchIf : uint8_t { No, Now, AfterNext };
  // A VCPI switch: In and Out wait between two uc_emu_start calls;
  // Entering while the ROM stub loads the client's state.
  enum class Switch { None, In, Entering, Out };
  struct Decoded {
    unsigned length = 0; // prefix bytes
    bool op32 = false, addr32 = false, rep = false;
    int segment = -1;
  };

  // Hooks.
  static void OnCode(uc_engine *, uint64_t address, uint32_t, void *self) {
    static_cast<Machine *>(self)->Code(uint32_t(address));
  }
  static void OnInterrupt(uc_engine *, uint32_t vector, void *self) {
    static_cast<Machine *>(self)->Interrupt(vector);
  }
  static uint32_t OnIn(uc_engine *, uint32_t port, int size, void *self) {
    return static_cast<Machine *>(self)->In(port, size);
  }
  static void OnOut(uc_engine *, uint32_t port, int size, uint32_t value,
                    void *self) {
    static_cast<Machine *>(self)->Out(port, size, value);
  }
  static int OnCpuid(uc_engine *, void *self) {
    static_cast<Machine *>(self)->Cpuid();
    return 1; // the hook's result replaces the instruction's
  }
  static bool OnUnmapped(uc_engine *, uc_mem_type type, uint64_t address, int,
                         int64_t, void *self) {
    Machine *machine = static_cast<Machine *>(self);
    machine->unmappedAddress_ = address;
    machine->unmappedType_ = type;
    return false;
  }

  // CPU (cpu.cpp).
  void Code(uint32_t address);
  void Inspect(uint32_t address, const Decoded &decoded);
  uint32_t EffectiveAddress(const uint8_t *modrm, const Decoded &decoded) const;
  void ApplyPending();
  CpuMode Mode() const;
  void Interrupt(uint32_t vector);
  void Cpuid();

  // The power-management block and the guard of its transitions
  // (power.cpp).
  uint32_t In(uint32_t port, int size);
  void Out(uint32_t port, int size, uint32_t value);
  void StartTransition();
  void WatchCache(uint8_t opcode, uint8_t modrm);
  bool IsK6() const;

  // The clocks and the timer, as the machine sees them (machine_timer.cpp).
  bool InstallTimer();
  bool TimerPort(uint32_t port) const;
  uint32_t TimerIn(uint32_t port, int size);
  void TimerOut(uint32_t port, int size, uint32_t value);
  void EndOfInterrupt(uint8_t value);
  bool Irq(uint32_t address);
  void WatchInterrupts(bool shadow);
  void StopGrant(uint32_t bvc);
  void EndTime();
  // The vectors whose default handlers are ROM code the program runs: the
  // BIOS's INT 08h and its INT 1Ch, a bare IRET.
  static bool RomVector(uint8_t number) {
    return number == 0x08 || number == 0x1C;
  }

  // The memory manager and its VCPI server (vcpi.cpp).
  void Multiplex();
  void Ems();
  void GetInterface();
  void PhysicalAddress();
  void SwitchIn();
  std::string CheckSwitch(uint32_t structure);
  std::string CheckTables(uint32_t structure);
  bool ProtectedStep(uint32_t address);
  void ServerEntry();
  std::string CheckReturn();
  uint32_t Resume();
  std::string ProtectedWhere(uint32_t linear) const;
  std::string ResetCause(uint32_t linear) const;
  void ServerFault(const std::string &why) { Stop(Outcome::ServerFault, why); }

  // DOS (dos_services.cpp).
  void Dos();
  void ConsoleRead(uint16_t count, uint32_t linear);
  void BufferedInput(uint32_t linear);
  bool TakeBreak();
  void Deliver(uint32_t vector, uint16_t returnCs, uint16_t returnIp);
  void Finish(uint16_t error, uint16_t ax);
  std::string ReadPath(uint32_t linear, bool *ok) const;

  // Loading (loader.cpp): the machine, then what runs on it.
  bool Load(const std::string &programPath, const std::string &tail);
  bool CheckFolders();
  bool ReadImage(const std::string &path, size_t limit,
                 std::vector<uint8_t> *image);
  bool StartEngine();
  void PutEnvironment(const std::string &programPath);
  bool LoadProgram(const std::string &programPath,
                   const std::vector<uint8_t> &image, const std::string &tail);
  void PutPsp(uint16_t top, const std::string &tail);
  void Enter(uint16_t cs, uint16_t ip, uint16_t ss, uint16_t sp);
  bool Fail(Outcome outcome, const std::string &message);

  // A driver (device_loader.cpp).
  bool LoadDriver(const std::string &driverPath, const std::string &arguments,
                  std::vector<uint8_t> *image);
  bool CallDriver(const char *routine, uint16_t offset);
  void ReadRequest();

  // The run (machine.cpp).
  void AddHooks();
  bool Execute(uint32_t begin);

  // State helpers.
  uint32_t Reg(int id) const {
    uint32_t value = 0;
    uc_reg_read(uc_, id, &value);
    return value;
  }
  void SetReg(int id, uint32_t value) { uc_reg_write(uc_, id, &value); }
  uint16_t Word(uint32_t linear) const {
    return uint16_t(mem_[linear] | mem_[linear + 1] << 8);
  }
  void PutBytes(uint32_t linear, const void *data, size_t size) {
    if (linear >= kMemorySize)
      return;
    size = std::min<size_t>(size, kMemorySize - linear);
    uc_mem_write(uc_, linear, data, size);
  }
  void PutWord(uint32_t linear, uint16_t value) {
    uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    PutBytes(linear, bytes, 2);
  }
  static uint32_t Linear(uint16_t segment, uint16_t offset) {
    return (uint32_t(segment) << 4) + offset;
  }
  uint32_t Vector(uint8_t number) const {
    return uint32_t(Word(number * 4u)) | uint32_t(Word(number * 4u + 2)) << 16;
  }
  static uint32_t DefaultVector(uint8_t number) {
    return uint32_t(kStubSegment) << 16 | (number * 8u);
  }
  // The vector the machine itself serves: its stub, or the EMS driver's.
  uint32_t OwnVector(uint8_t number) const {
    return number == 0x67 && emm_ ? uint32_t(kEmmSegment) << 16 | kEmmEntry
                                  : DefaultVector(number);
  }
  std::string Where(uint32_t linear) const;
  std::string CpuText() const;
  void Trace(AccessKind kind, uint32_t address, uint8_t width, uint64_t value) {
    Access access{kind, address, width, value};
    access.InterruptsOff = !(Reg(UC_X86_REG_EFLAGS) & kInterruptFlag);
    access.Mode = mode_;
    access.Cpl = mode_ == CpuMode::Protected   ? Reg(UC_X86_REG_CS) & 3
                 : mode_ == CpuMode::Virtual86 ? 3
                                               : 0;
    result_.Trace.push_back(access);
  }
  void Stop(Outcome outcome, const std::string &message);
  void Fault(uint32_t vector, uint32_t linear, const std::string &why);
  void Reset(const std::string &what, uint32_t linear, const std::string &why);
  void Exit(int code);

  const Config &config_;
  const bool v86_;  // a memory manager runs DOS in virtual-8086 mode
  const bool emm_;  // its EMS driver holds the INT 67h vector
  uint32_t mapped_; // bytes of memory from linear 0
  CpuMode mode_ = CpuMode::Real; // at the current instruction
  DosFiles files_;
  PowerState power_;
  Result result_;
  uc_engine *uc_ = nullptr;
  uint8_t *mem_ = nullptr;
  bool stopped_ = false;
  uint64_t count_ = 0;
  uint32_t last_ = UINT32_MAX; // linear address of the current instruction

  bool flushed_ = false; // WBINVD ran with CR0.CD set, and CD is still set

  // The clocks: count_ is the core clocks run. The code hook looks at IRQ0
  // when count_ reaches irqAt_; an interrupt taken there goes on at
  // resumeAt_.
  Timer timer_;
  uint64_t irqAt_ = 0;
  uint32_t resumeAt_ = UINT32_MAX;
  WatchIf watchIf_ = WatchIf::No;
  uint64_t tscRead_ = 0; // RDTSC's value, for its fix-up

  Pending pending_ = Pending::None;
  uint32_t pendingMsr_ = 0;
  unsigned smswRegister_ = 0;
  bool smswWide_ = false;
  uint32_t smswAt_ = 0;

  // The VCPI server: the three descriptors DE01h filled (linear address),
  // the client's GDT offset of them, the state at DE0Ch, a pending switch
  // and the return frame (V86 EIP, CS, EFLAGS, ESP, SS, ES, DS, FS, GS).
  uint32_t slotsAt_ = UINT32_MAX;
  uint16_t serverCode_ = 0;
  uc_context *v86State_ = nullptr;
  Switch switch_ = Switch::None;
  uint32_t frame_[9] = {};

  unsigned consoleReads_ = 0;
  size_t nextLine_ = 0;
  std::string consoleRest_; // the part of a typed line not yet read

  uint64_t unmappedAddress_ = 0;
  int unmappedType_ = -1;
  uint32_t entry_ = 0;

  // While a driver routine runs: where its far call returns to, whether it
  // has, the lowest SP seen on DOS's stack; INT 21h is INIT's subset.
  uint32_t returnAt_ = UINT32_MAX;
  bool returned_ = false;
  uint16_t lowestSp_ = 0xFFFF;
  bool driverInit_ = false;
  unsigned calls_ = 0; // driver routines called
  std::string broken_; // the rules of DOS the driver broke, "; " between
};

} // namespace detail
} // namespace k6emu
