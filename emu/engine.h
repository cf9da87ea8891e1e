// The processor's registers and memory as every part of the emulated PC
// reaches them: unicorn's engine and its memory, the instructions run so
// far, the mode and the address of the current one, and the result that
// the run fills in. Machine builds on it, and each part holds a reference
// to it, so that no part needs the machine itself.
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

#include <unicorn/unicorn.h>

#include "emu/config.h"
#include "emu/result.h"

namespace k6emu {
namespace detail {

constexpr uint32_t kMemorySize = 0x110000; // 1 MiB and the HMA
// The VCPI server's page lies above the HMA and is mapped with Config::Vcpi;
// its protected-mode entry lies there where JEMMEX's does.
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

// Where things lie in the machine, fixed by the configuration before the
// run: every part reads it, and none changes it.
struct Layout {
  explicit Layout(const Config &config)
      : v86(config.Cpu.Virtual86 || config.Vcpi || config.Windows),
        emm(v86 && !config.NoEms),
        mapped(kMemorySize + (config.Vcpi ? 0x1000 : 0)),
        loadSegment(config.LoadHigh ? config.LoadHigh : kPspSegment),
        memoryTop(config.LoadHigh ? kUmbTop : kTopSegment),
        umbStart(config.LoadHigh ? ((config.LoadHigh - 1u) << 4) & ~0xFFFu
                                 : 0) {}

  // The upper memory block's linear window holds linear; its bytes are
  // physically above 1 MB.
  bool InUmb(uint32_t linear) const {
    return linear >= umbStart && linear < kUmbTop * 16u && umbStart;
  }
  uint32_t Physical(uint32_t linear) const {
    return InUmb(linear) ? linear - umbStart + kUmbPhysical : linear;
  }

  const bool v86;        // a memory manager runs DOS in virtual-8086 mode
  const bool emm;        // its EMS driver holds the INT 67h vector
  const uint32_t mapped; // bytes of memory from linear 0
  // The PSP's segment, or the driver's; the segment past the memory its
  // block can reach (A000h, or the upper memory block's end); the upper
  // memory block's first linear address (0: none).
  const uint16_t loadSegment;
  const uint16_t memoryTop;
  const uint32_t umbStart;
};

class Engine {
public:
  explicit Engine(const Config &config) : config_(config), layout_(config) {}
  virtual ~Engine();
  Engine(const Engine &) = delete;
  Engine &operator=(const Engine &) = delete;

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
  // OwnVector gives the vector the machine itself serves, its stub or the EMS
  // driver's, so that another value tells that a program hooked it.
  uint32_t OwnVector(uint8_t number) const {
    return number == 0x67 && layout_.emm
               ? uint32_t(kEmmSegment) << 16 | kEmmEntry
               : DefaultVector(number);
  }
  const Config &config() const { return config_; }
  const Layout &layout() const { return layout_; }
  uc_engine *Unicorn() const { return uc_; }
  uint8_t *Memory() const { return mem_; }
  // CoreClocks counts the core clocks run so far, one for each instruction,
  // because the time follows from them.
  uint64_t CoreClocks() const { return count_; }
  // Current is the linear address of the instruction the code hook last
  // saw, which every message about the instruction names.
  uint32_t Current() const { return last_; }
  CpuMode Mode() const { return mode_; }
  bool Stopped() const { return stopped_; }
  Result &result() { return result_; }

  // Records a port or MSR access with the state it was made in.
  void Trace(AccessKind kind, uint32_t address, uint8_t width, uint64_t value) {
    Access access{kind, address, width, value};
    access.InterruptsOff = !(Reg(UC_X86_REG_EFLAGS) & kInterruptFlag);
    access.Mode = mode_;
    access.Cpl = mode_ == CpuMode::Protected   ? Reg(UC_X86_REG_CS) & 3
                 : mode_ == CpuMode::Virtual86 ? 3
                                               : 0;
    result_.Trace.push_back(access);
  }
  // Ends the run with outcome and message; the engine stops before the
  // current instruction runs.
  void Stop(Outcome outcome, const std::string &message);
  // The program's exit with code, unless the run ended before.
  void Exit(int code) {
    if (stopped_)
      return;
    result_.ExitCode = code;
    Stop(Outcome::Exited, "");
  }
  // An address as a message shows it: CS:IP, or CS:EIP in protected mode.
  virtual std::string Where(uint32_t linear) const = 0;

protected:
  const Config &config_;
  const Layout layout_;
  CpuMode mode_ = CpuMode::Real; // at the current instruction
  Result result_;
  uc_engine *uc_ = nullptr;
  uint8_t *mem_ = nullptr;
  bool stopped_ = false;
  uint64_t count_ = 0;
  uint32_t last_ = UINT32_MAX; // linear address of the current instruction
};

} // namespace detail
} // namespace k6emu
