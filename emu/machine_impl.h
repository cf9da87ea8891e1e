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
//   idt.cpp            interrupts and exceptions in protected mode,
//                      through the client's IDT, and the NMI of Config::Nmi
//   dos_memory.cpp     DOS's memory control blocks, INT 21h 48h/49h/4Ah,
//                      the memory a program owns and the check of writes
//   upper_memory.cpp   the upper memory block: its pages above 1 MB,
//                      linear and physical addresses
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
// - uc_emu_start writes only a 16-bit IP (the upper half of EIP becomes 0),
//   and a write of EIP inside a code hook is lost. So the engine goes on
//   in protected mode at a trampoline below 64 KiB, a far JMP in the
//   server's flat 32-bit code segment (uc_reg_write of CS loads it from
//   the GDT as MOV would), which reaches any CS:EIP.
// - With UC_HOOK_INTR installed, unicorn delivers no interrupt or
//   exception through the IDT, and the error code of a fault it raises is
//   not readable: the machine delivers them itself.
// - With paging on, an access whose linear address is outside mapped
//   memory ends uc_emu_start as unmapped before any page walk; inside
//   mapped memory, a page that is not present raises #PF (vector 14 at
//   UC_HOOK_INTR, CR2 set).
// - UC_HOOK_MEM_WRITE reports the linear address, before paging
//   translates it; uc_mem_write from the machine runs no memory hook. With
//   a code hook on every instruction, a write hook over all memory costs
//   nothing measurable.
// - uc_mem_map_ptr maps one host buffer at two addresses: the upper memory
//   block's linear window and its physical pages above 1 MB reach the same
//   bytes, for real-mode accesses and for paged ones and the page walk. So
//   a CR3 or directory entry that holds the linear address of a table in
//   that window walks the very same table in unicorn, where a real machine
//   finds no memory: only the server's check stops it.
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
constexpr uint16_t kFirstMcb = kEnvSegment - 1; // DOS's chain starts there
constexpr uint16_t kUmbTop = 0xF000;            // an upper memory block's end
constexpr uint32_t kUmbPhysical = 0x130000;     // where its pages really are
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
  enum class Pending {
    None,
    Rdmsr,
    StuckFlags,
    SmswRegister,
    SmswMemory,
    Rdtsc
  };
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
  bool HasCpuid() const { return config_.Cpu.HasCpuid && !config_.Cpu.Is386; }
  bool Missing386(uint32_t address, const uint8_t *op);

  // Protected mode's interrupts and exceptions (idt.cpp).
  enum class Event { Fault, Software, Nmi };
  struct Trap {
    uint32_t vector = 0, error = 0;
  };
  void Raise(uint32_t vector, Event event, uint32_t linear,
             const std::string &why);
  bool Deliver(uint32_t vector, bool errorCode, uint32_t error, bool external,
               uint32_t eip, Trap *fault);
  void Nmi(uint32_t linear);
  bool NmiReturned(uint32_t linear);
  uint32_t CodeBase() const;
  std::string At(uint16_t cs, uint32_t eip) const;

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
  std::string CheckCleared(const uint8_t *page, uint32_t first,
                           const char *what, const char *cause);
  bool ProtectedStep(uint32_t address);
  void ServerStep(uint32_t address);
  void PutServerCode();
  bool ServerCode(uint32_t linear) const;
  void MarkTssAvailable();
  std::string CheckReturn();
  uint32_t Resume();
  std::string ProtectedWhere(uint32_t linear) const;
  std::string ResetCause(uint32_t linear) const;
  void ServerFault(const std::string &why) { Stop(Outcome::ServerFault, why); }

  // DOS (dos_services.cpp).
  void Dos();
  void Version();
  void ConsoleRead(uint16_t count, uint32_t linear);
  void BufferedInput(uint32_t linear);
  bool TakeBreak();
  void Deliver(uint32_t vector, uint16_t returnCs, uint16_t returnIp);
  void Finish(uint16_t error, uint16_t ax);
  std::string ReadPath(uint32_t linear, bool *ok) const;

  // Loading (loader.cpp): the machine, then what runs on it.
  bool Load(const std::string &programPath, const std::string &tail);
  bool CheckFolders();
  bool GiveAttributes();
  bool ReadImage(const std::string &path, size_t limit,
                 std::vector<uint8_t> *image);
  bool StartEngine();
  void PutEnvironment(const std::string &programPath);
  bool LoadProgram(const std::string &programPath,
                   const std::vector<uint8_t> &image, const std::string &tail);
  void PutPsp(uint16_t top, const std::string &tail);
  void Enter(uint16_t cs, uint16_t ip, uint16_t ss, uint16_t sp);
  bool Fail(Outcome outcome, const std::string &message);

  // DOS's memory (dos_memory.cpp).
  struct Mcb {
    uint16_t at = 0; // the paragraph of the block's header
    uint8_t kind = 0;
    uint16_t owner = 0, size = 0;
    uint16_t Next() const { return uint16_t(at + size + 1); }
  };
  static void OnWrite(uc_engine *, uc_mem_type, uint64_t address, int size,
                      int64_t, void *self) {
    static_cast<Machine *>(self)->Write(uint32_t(address), size);
  }
  void Write(uint32_t address, int size);
  void PutChain(uint16_t block, const std::string &name);
  Mcb ReadMcb(uint16_t at) const;
  void PutMcb(const Mcb &mcb);
  std::string ChainError() const;
  void Merge(Mcb *mcb);
  bool FindBlock(uint16_t segment, Mcb *mcb);
  void Allocate(uint16_t paragraphs);
  void FreeBlock(uint16_t segment);
  void Resize(uint16_t segment, uint16_t paragraphs);
  void Terminate(int code);
  void Own(uint32_t begin, uint32_t end);
  void UpdateOwned();
  void FillMemory(uint32_t begin, uint32_t end);
  std::string WhatLies(uint32_t linear) const;
  std::string BlockName(const Mcb &mcb) const;

  // The upper memory block (upper_memory.cpp).
  bool InUmb(uint32_t linear) const {
    return linear >= umbStart_ && linear < kUmbTop * 16u && umbStart_;
  }
  uint32_t Physical(uint32_t linear) const {
    return InUmb(linear) ? linear - umbStart_ + kUmbPhysical : linear;
  }
  bool CheckLoadHigh();
  bool MapUpperMemory();
  const uint8_t *PhysicalPage(uint32_t physical, const std::string &what,
                              std::string *why) const;

  // A driver (device_loader.cpp).
  bool LoadDriver(const std::string &driverPath, const std::string &arguments,
                  std::vector<uint8_t> *image);
  bool CallDriver(const char *routine, uint16_t offset);
  void ReadRequest();
  void TrackStack();

  // The run (machine.cpp).
  void AddHooks();
  bool Execute(uint32_t begin);
  void EngineError(uc_err error);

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
  // The PSP's segment, or the driver's; the segment past the memory its
  // block can reach (A000h, or the upper memory block's end); the upper
  // memory block's first linear address (0: none).
  const uint16_t loadSegment_;
  const uint16_t memoryTop_;
  const uint32_t umbStart_;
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
  bool backChecked_ = false; // the far call back passed the checks

  // Protected mode: the client's instructions so far, where the engine
  // goes on after a delivery, and the NMI: sent, its handler running
  // (until its IRET, then the check of where it returned).
  uint64_t clientCount_ = 0;
  bool jump_ = false;
  uint16_t jumpCs_ = 0;
  uint32_t jumpEip_ = 0;
  struct NmiState {
    bool sent = false, running = false, returning = false;
    bool server = false;     // it came in in the server's code
    uint16_t cs = 0, ss = 0; // what its IRET must give back
    uint32_t eip = 0, esp = 0;
  } nmi_;

  // DOS's memory: a chain of memory control blocks (a program's run), and
  // per byte whether the program or driver owns it.
  bool chain_ = false;
  std::vector<uint8_t> owned_;
  std::vector<std::pair<uint32_t, uint32_t>> alsoOwned_; // [begin, end)
  uint32_t deviceEnd_ = 0; // a driver's end address, SEG << 16 | OFF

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
