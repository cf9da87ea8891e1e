// The emulated PC: unicorn runs the program in 16-bit real mode; hooks
// provide DOS (INT 20h/21h), the console, CPUID, the MSRs and the K6
// power-management block, and record every port and MSR access.
//
// Unicorn 2.0.1 facts this file relies on (checked on the machine):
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
// - A REP string instruction reaches the code hook once per iteration and
//   once more at the end.
// - UC_HOOK_INSN cannot hook WRMSR/RDMSR; unicorn ignores WRMSR to unknown
//   MSRs and RDMSR returns 0 for them.
#include "emu/machine.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

#include <unicorn/unicorn.h>

#include "emu/dos_files.h"

namespace k6emu {

namespace {

using detail::DosFiles;

constexpr uint32_t kMemorySize = 0x110000; // 1 MiB and the HMA
constexpr uint16_t kEnvSegment = 0x0700;
constexpr uint16_t kPspSegment = 0x0800;
constexpr uint16_t kTopSegment = 0xA000; // 640 KiB
constexpr uint16_t kStubSegment = 0xF000;
constexpr uint32_t kStubLinear = uint32_t(kStubSegment) << 4;
constexpr uint32_t kStubBytes = 256 * 8; // vector n: F000:n*8
constexpr uint32_t kEpmr = 0xC0000086;
constexpr uint32_t kIdFlag = 1u << 21;

// The upper halves of the 32-bit registers at entry. Each is large enough
// that a 32-bit address built from it lands far above 1 MiB and faults.
constexpr uint32_t kJunk[] = {0x7A31, 0x5EC7, 0x3F19, 0x6B2D,
                              0x4C85, 0x2D63, 0x19F7, 0x0E4B};

const int kReg16[8] = {UC_X86_REG_AX, UC_X86_REG_CX, UC_X86_REG_DX,
                       UC_X86_REG_BX, UC_X86_REG_SP, UC_X86_REG_BP,
                       UC_X86_REG_SI, UC_X86_REG_DI};
const int kReg32[8] = {UC_X86_REG_EAX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                       UC_X86_REG_EBX, UC_X86_REG_ESP, UC_X86_REG_EBP,
                       UC_X86_REG_ESI, UC_X86_REG_EDI};
// Segment override prefixes 26, 2E, 36, 3E, 64, 65.
const int kSegReg[6] = {UC_X86_REG_ES, UC_X86_REG_CS, UC_X86_REG_SS,
                        UC_X86_REG_DS, UC_X86_REG_FS, UC_X86_REG_GS};
enum { kEs, kCs, kSs, kDs, kFs, kGs };

const char *ExceptionName(uint32_t vector) {
  static const char *const kNames[] = {"#DE (divide error)",
                                       "#DB (debug)",
                                       "NMI",
                                       "#BP (breakpoint)",
                                       "#OF (overflow)",
                                       "#BR (bound range)",
                                       "#UD (invalid opcode)",
                                       "#NM (no math coprocessor)",
                                       "#DF (double fault)",
                                       "coprocessor segment overrun",
                                       "#TS (invalid TSS)",
                                       "#NP (segment not present)",
                                       "#SS (stack fault)",
                                       "#GP (general protection)",
                                       "#PF (page fault)",
                                       "exception 15",
                                       "#MF (x87 error)",
                                       "#AC (alignment check)",
                                       "#MC (machine check)",
                                       "#XM (SIMD exception)"};
  return vector < sizeof kNames / sizeof *kNames ? kNames[vector] : "exception";
}

std::string Hex(uint64_t value, int digits) {
  char text[32];
  snprintf(text, sizeof text, "%0*llX", digits, (unsigned long long)value);
  return text;
}

bool IsPrefix(uint8_t byte) {
  switch (byte) {
  case 0x26:
  case 0x2E:
  case 0x36:
  case 0x3E:
  case 0x64:
  case 0x65:
  case 0x66:
  case 0x67:
  case 0xF0:
  case 0xF2:
  case 0xF3:
    return true;
  default:
    return false;
  }
}

// First bytes the code hook looks at more closely: prefixes, 0F (WRMSR,
// RDMSR, CPUID, SMSW, privileged), POPF, IRET, HLT.
struct InspectTable {
  bool at[256] = {};
  InspectTable() {
    for (int byte = 0; byte < 256; ++byte)
      at[byte] = IsPrefix(uint8_t(byte));
    at[0x0F] = at[0x9D] = at[0xCF] = at[0xF4] = true;
  }
};
const InspectTable kInspect;

class Machine {
public:
  explicit Machine(const Config &config)
      : config_(config), files_(config.DriveC, config.CurrentDir,
                                config.MaxHandles, config.DiskFree) {
    power_ = config.Power;
  }
  ~Machine() {
    if (uc_)
      uc_close(uc_);
    free(mem_);
  }

  Result Run(const std::string &programPath, const std::string &tail);

private:
  enum class Pending { None, Rdmsr, ClearId, SmswRegister, SmswMemory };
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

  void Code(uint32_t address);
  void Inspect(uint32_t address, const Decoded &decoded);
  void ApplyPending();
  void Interrupt(uint32_t vector);
  uint32_t In(uint32_t port, int size);
  void Out(uint32_t port, int size, uint32_t value);
  void Cpuid();

  // DOS.
  void Dos();
  void ConsoleRead(uint16_t count, uint32_t linear);
  void BufferedInput(uint32_t linear);
  bool TakeBreak();
  void Deliver(uint32_t vector, uint16_t returnCs, uint16_t returnIp);
  void Finish(uint16_t error, uint16_t ax);

  // Loading.
  bool Load(const std::string &programPath, const std::string &tail);
  bool Fail(Outcome outcome, const std::string &message);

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
  std::string ReadPath(uint32_t linear, bool *ok) const;
  std::string Where(uint32_t linear) const;
  std::string CpuText() const;
  bool IsK6() const {
    const Cpu &cpu = config_.Cpu;
    return cpu.HasCpuid && cpu.Vendor == "AuthenticAMD" && cpu.Family == 5 &&
           (cpu.Model == 12 || cpu.Model == 13);
  }
  uint32_t EffectiveAddress(const uint8_t *modrm, const Decoded &decoded) const;
  void Trace(AccessKind kind, uint32_t address, uint8_t width, uint64_t value) {
    result_.Trace.push_back(Access{kind, address, width, value});
  }
  void Stop(Outcome outcome, const std::string &message) {
    if (stopped_)
      return;
    stopped_ = true;
    result_.Outcome = outcome;
    result_.Message = message;
    uc_emu_stop(uc_);
  }
  void Fault(uint32_t vector, uint32_t linear, const std::string &why) {
    Stop(Outcome::CpuFault, std::string("CPU fault ") + ExceptionName(vector) +
                                " at " + Where(linear) +
                                (why.empty() ? "" : ": " + why));
  }
  void Exit(int code) {
    if (stopped_)
      return;
    result_.ExitCode = code;
    Stop(Outcome::Exited, "");
  }

  const Config &config_;
  DosFiles files_;
  PowerState power_;
  Result result_;
  uc_engine *uc_ = nullptr;
  uint8_t *mem_ = nullptr;
  bool stopped_ = false;
  uint64_t count_ = 0;
  uint32_t last_ = UINT32_MAX; // linear address of the current instruction

  Pending pending_ = Pending::None;
  uint32_t pendingMsr_ = 0;
  unsigned smswRegister_ = 0;
  bool smswWide_ = false;
  uint32_t smswAt_ = 0;

  unsigned consoleReads_ = 0;
  size_t nextLine_ = 0;
  std::string consoleRest_; // the part of a typed line not yet read

  uint64_t unmappedAddress_ = 0;
  int unmappedType_ = -1;
  uint32_t entry_ = 0;
};

std::string Machine::Where(uint32_t linear) const {
  uint16_t cs = uint16_t(Reg(UC_X86_REG_CS));
  uint16_t ip = uint16_t(linear - (uint32_t(cs) << 4));
  return Hex(cs, 4) + ":" + Hex(ip, 4);
}

std::string Machine::CpuText() const {
  const Cpu &cpu = config_.Cpu;
  if (!cpu.HasCpuid)
    return "a processor without CPUID";
  return cpu.Vendor + " family " + std::to_string(cpu.Family) + " model " +
         std::to_string(cpu.Model);
}

// ---------------------------------------------------------------- hooks

void Machine::Code(uint32_t address) {
  if (stopped_)
    return;
  if (pending_ != Pending::None)
    ApplyPending();
  const uint8_t *code = mem_ + address;
  bool inspect = kInspect.at[*code];
  Decoded decoded;
  if (inspect) {
    while (decoded.length < 14 && IsPrefix(code[decoded.length])) {
      switch (code[decoded.length]) {
      case 0x66:
        decoded.op32 = true;
        break;
      case 0x67:
        decoded.addr32 = true;
        break;
      case 0xF2:
      case 0xF3:
        decoded.rep = true;
        break;
      case 0x26:
        decoded.segment = kEs;
        break;
      case 0x2E:
        decoded.segment = kCs;
        break;
      case 0x36:
        decoded.segment = kSs;
        break;
      case 0x3E:
        decoded.segment = kDs;
        break;
      case 0x64:
        decoded.segment = kFs;
        break;
      case 0x65:
        decoded.segment = kGs;
        break;
      }
      ++decoded.length;
    }
    // One more iteration of the same REP instruction: one instruction.
    if (decoded.rep && address == last_)
      return;
  }
  if (count_ >= config_.MaxInstructions) {
    Stop(Outcome::InstructionLimit,
         "instruction limit of " + std::to_string(config_.MaxInstructions) +
             " reached at " + Where(address));
    return;
  }
  ++count_;
  last_ = address;
  if (inspect)
    Inspect(address, decoded);
}

void Machine::Inspect(uint32_t address, const Decoded &decoded) {
  const Cpu &cpu = config_.Cpu;
  const uint8_t *op = mem_ + address + decoded.length;
  switch (op[0]) {
  case 0x9D: // POPFD
  case 0xCF: // IRETD
    if (decoded.op32 && !cpu.HasCpuid)
      pending_ = Pending::ClearId;
    return;
  case 0xF4:
    Stop(Outcome::Unsupported,
         "HLT at " + Where(address) +
             ": no interrupt ever arrives on this machine");
    return;
  case 0x0F:
    break;
  default:
    return;
  }
  uint8_t second = op[1];
  if (second == 0x30 || second == 0x32) { // WRMSR, RDMSR
    const char *name = second == 0x30 ? "WRMSR" : "RDMSR";
    uint32_t msr = Reg(UC_X86_REG_ECX);
    if (cpu.Virtual86) {
      Fault(13, address,
            std::string(name) +
                " in virtual-8086 mode (the memory manager traps it)");
      return;
    }
    if (msr == kEpmr && !IsK6()) {
      Fault(13, address,
            std::string(name) + " 0x" + Hex(msr, 8) + " on " + CpuText() +
                ", which has no EPMR");
      return;
    }
    if (second == 0x32) {
      pending_ = Pending::Rdmsr;
      pendingMsr_ = msr;
      return;
    }
    uint64_t value = uint64_t(Reg(UC_X86_REG_EDX)) << 32 | Reg(UC_X86_REG_EAX);
    Trace(AccessKind::Wrmsr, msr, 64, value);
    if (msr == kEpmr)
      power_.Epmr = value;
    return;
  }
  if (second == 0xA2) {
    if (!cpu.HasCpuid)
      Fault(6, address, "CPUID on " + CpuText());
    return;
  }
  if (!cpu.Virtual86)
    return;
  // Virtual-8086 mode: SMSW shows PE; the privileged instructions trap.
  if (second == 0x01) {
    uint8_t modrm = op[2];
    unsigned reg = (modrm >> 3) & 7;
    if (reg == 4) { // SMSW
      if ((modrm >> 6) == 3) {
        pending_ = Pending::SmswRegister;
        smswRegister_ = modrm & 7;
        smswWide_ = decoded.op32;
      } else {
        pending_ = Pending::SmswMemory;
        smswAt_ = EffectiveAddress(op + 2, decoded);
      }
      return;
    }
    if (reg == 2 || reg == 3 || reg == 6 || reg == 7) {
      Fault(13, address, "privileged instruction in virtual-8086 mode");
      return;
    }
    return;
  }
  switch (second) {
  case 0x06:
  case 0x08:
  case 0x09:
  case 0x20:
  case 0x21:
  case 0x22:
  case 0x23:
    Fault(13, address, "privileged instruction in virtual-8086 mode");
    return;
  }
}

uint32_t Machine::EffectiveAddress(const uint8_t *modrm,
                                   const Decoded &decoded) const {
  unsigned mod = modrm[0] >> 6, rm = modrm[0] & 7;
  const uint8_t *disp = modrm + 1;
  uint32_t offset = 0;
  int segment = kDs;
  auto disp8 = [](const uint8_t *p) { return uint32_t(int32_t(int8_t(p[0]))); };
  auto disp16 = [](const uint8_t *p) { return uint32_t(p[0] | p[1] << 8); };
  auto disp32 = [](const uint8_t *p) {
    return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
  };
  if (!decoded.addr32) {
    static const int kBase[8] = {3, 3, 5, 5, -1, -1, 5, 3};  // BX, BP
    static const int kIndex[8] = {6, 7, 6, 7, 6, 7, -1, -1}; // SI, DI
    if (mod == 0 && rm == 6) {
      offset = disp16(disp);
    } else {
      if (kBase[rm] >= 0)
        offset += Reg(kReg16[kBase[rm]]);
      if (kIndex[rm] >= 0)
        offset += Reg(kReg16[kIndex[rm]]);
      if (kBase[rm] == 5)
        segment = kSs;
      if (mod == 1)
        offset += disp8(disp);
      else if (mod == 2)
        offset += disp16(disp);
    }
    offset &= 0xFFFF;
  } else {
    int base = int(rm);
    if (rm == 4) {
      uint8_t sib = *disp++;
      base = sib & 7;
      unsigned index = (sib >> 3) & 7;
      if (index != 4)
        offset += Reg(kReg32[index]) << (sib >> 6);
    }
    if (mod == 0 && base == 5) {
      offset += disp32(disp);
    } else {
      offset += Reg(kReg32[base]);
      if (base == 4 || base == 5)
        segment = kSs;
      if (mod == 1)
        offset += disp8(disp);
      else if (mod == 2)
        offset += disp32(disp);
    }
  }
  if (decoded.segment >= 0)
    segment = decoded.segment;
  uint64_t linear = (uint64_t(Reg(kSegReg[segment]) & 0xFFFF) << 4) + offset;
  return linear + 1 < kMemorySize ? uint32_t(linear) : UINT32_MAX;
}

void Machine::ApplyPending() {
  Pending pending = pending_;
  pending_ = Pending::None;
  switch (pending) {
  case Pending::None:
    break;
  case Pending::Rdmsr: {
    uint64_t value;
    if (pendingMsr_ == kEpmr) {
      value = power_.Epmr;
      SetReg(UC_X86_REG_EAX, uint32_t(value));
      SetReg(UC_X86_REG_EDX, uint32_t(value >> 32));
    } else {
      value = uint64_t(Reg(UC_X86_REG_EDX)) << 32 | Reg(UC_X86_REG_EAX);
    }
    Trace(AccessKind::Rdmsr, pendingMsr_, 64, value);
    break;
  }
  case Pending::ClearId: {
    uint32_t flags = Reg(UC_X86_REG_EFLAGS);
    if (flags & kIdFlag)
      SetReg(UC_X86_REG_EFLAGS, flags & ~kIdFlag);
    break;
  }
  case Pending::SmswRegister:
    if (smswWide_)
      SetReg(kReg32[smswRegister_], Reg(kReg32[smswRegister_]) | 1);
    else
      SetReg(kReg16[smswRegister_], Reg(kReg16[smswRegister_]) | 1);
    break;
  case Pending::SmswMemory:
    if (smswAt_ != UINT32_MAX) {
      uint8_t low = uint8_t(mem_[smswAt_] | 1);
      PutBytes(smswAt_, &low, 1);
    }
    break;
  }
}

uint32_t Machine::In(uint32_t port, int size) {
  uint32_t ones = size == 1 ? 0xFF : size == 2 ? 0xFFFF : 0xFFFFFFFF;
  if (stopped_)
    return ones;
  port &= 0xFFFF;
  uint32_t base = uint32_t(power_.Epmr) & 0xFFF0;
  uint32_t value = ones;
  if ((power_.Epmr & 1) && size == 4 && (port & 3) == 0 && port >= base &&
      port < base + 16) {
    value = 0;
    if (port == base + 8)
      value = power_.BvcWritten ? power_.Bvc : (power_.Bvc & ~0xE0u);
  }
  Trace(AccessKind::In, port, uint8_t(size * 8), value);
  return value;
}

void Machine::Out(uint32_t port, int size, uint32_t value) {
  if (stopped_)
    return;
  port &= 0xFFFF;
  if (size == 1)
    value &= 0xFF;
  else if (size == 2)
    value &= 0xFFFF;
  Trace(AccessKind::Out, port, uint8_t(size * 8), value);
  uint32_t base = uint32_t(power_.Epmr) & 0xFFF0;
  if ((power_.Epmr & 1) && size == 4 && port == base + 8) {
    power_.Bvc = value;
    power_.BvcWritten = true;
  }
}

void Machine::Cpuid() {
  const Cpu &cpu = config_.Cpu;
  uint32_t leaf = Reg(UC_X86_REG_EAX);
  uint32_t regs[4] = {0, 0, 0, 0}; // EAX, EBX, ECX, EDX
  if (leaf == 0) {
    char vendor[12] = {};
    memcpy(vendor, cpu.Vendor.data(), std::min<size_t>(12, cpu.Vendor.size()));
    regs[0] = 1;
    memcpy(&regs[1], vendor, 4);
    memcpy(&regs[3], vendor + 4, 4);
    memcpy(&regs[2], vendor + 8, 4);
  } else if (leaf == 1) {
    uint32_t family = cpu.Family, model = cpu.Model;
    uint32_t signature = (cpu.Stepping & 0xFu) | (model & 0xFu) << 4;
    if (family >= 0xF)
      signature |= 0xFu << 8 | (family - 0xF) << 20;
    else
      signature |= family << 8;
    signature |= ((model >> 4) & 0xFu) << 16;
    regs[0] = signature;
    regs[3] = 0x008021BF; // K6-2: FPU VME DE PSE TSC MSR CX8 PGE MMX
  }
  SetReg(UC_X86_REG_EAX, regs[0]);
  SetReg(UC_X86_REG_EBX, regs[1]);
  SetReg(UC_X86_REG_ECX, regs[2]);
  SetReg(UC_X86_REG_EDX, regs[3]);
}

void Machine::Interrupt(uint32_t vector) {
  if (stopped_) {
    uc_emu_stop(uc_);
    return;
  }
  // "int n" (or INT3, INTO, INT1) at the current instruction, or a fault?
  bool software = false;
  if (last_ < kMemorySize) {
    const uint8_t *code = mem_ + last_;
    while (IsPrefix(*code) && code < mem_ + last_ + 14)
      ++code;
    software = (code[0] == 0xCD && code[1] == vector) ||
               (code[0] == 0xCC && vector == 3) ||
               (code[0] == 0xCE && vector == 4) ||
               (code[0] == 0xF1 && vector == 1);
  }
  if (!software) {
    Fault(vector, last_, "");
    return;
  }
  uint8_t number = uint8_t(vector);
  bool fromStub = last_ >= kStubLinear && last_ < kStubLinear + kStubBytes;
  uint32_t handler = Vector(number);
  if (!fromStub && handler != DefaultVector(number)) {
    // The program hooked this vector: a real interrupt.
    Deliver(handler, uint16_t(Reg(UC_X86_REG_CS)),
            uint16_t(Reg(UC_X86_REG_IP)));
    return;
  }
  switch (number) {
  case 0x20:
    Exit(0);
    return;
  case 0x21:
    Dos();
    return;
  default:
    Stop(Outcome::Unsupported, "INT " + Hex(number, 2) +
                                   "h (AH=" + Hex(Reg(UC_X86_REG_AH), 2) +
                                   "h) not supported, at " + Where(last_));
  }
}

// ------------------------------------------------------------------ DOS

void Machine::Deliver(uint32_t handler, uint16_t returnCs, uint16_t returnIp) {
  uint16_t ss = uint16_t(Reg(UC_X86_REG_SS));
  uint16_t sp = uint16_t(Reg(UC_X86_REG_SP));
  uint32_t flags = Reg(UC_X86_REG_EFLAGS);
  const uint16_t frame[3] = {uint16_t(flags), returnCs, returnIp};
  for (uint16_t word : frame) {
    sp = uint16_t(sp - 2);
    PutWord(Linear(ss, sp), word);
  }
  SetReg(UC_X86_REG_SP, sp);
  SetReg(UC_X86_REG_EFLAGS, flags & ~0x300u); // IF and TF clear
  SetReg(UC_X86_REG_CS, handler >> 16);
  SetReg(UC_X86_REG_IP, handler & 0xFFFF);
}

void Machine::Finish(uint16_t error, uint16_t ax) {
  uint32_t flags = Reg(UC_X86_REG_EFLAGS);
  SetReg(UC_X86_REG_AX, error ? error : ax);
  SetReg(UC_X86_REG_EFLAGS, error ? (flags | 1) : (flags & ~1u));
}

std::string Machine::ReadPath(uint32_t linear, bool *ok) const {
  std::string path;
  for (uint32_t i = 0; i < 256 && linear + i < kMemorySize; ++i) {
    char c = char(mem_[linear + i]);
    if (c == 0) {
      *ok = true;
      return path;
    }
    path += c;
  }
  *ok = false;
  return path;
}

// Ctrl-Break at the console read that is due: true if the read must not
// go on (the break was delivered or ended the run).
bool Machine::TakeBreak() {
  ++consoleReads_;
  if (config_.BreakAtRead == 0 || consoleReads_ != config_.BreakAtRead)
    return false;
  result_.Stdout += "^C\r\n";
  consoleRest_.clear();
  uint32_t handler = Vector(0x23);
  if (handler == DefaultVector(0x23)) {
    Stop(Outcome::BreakExit,
         "Ctrl-Break at console read " + std::to_string(consoleReads_) +
             "; the program has no INT 23h handler, so DOS ended it");
    return true;
  }
  // DOS calls INT 23h as an interrupt whose return address is the INT 21h
  // instruction: a handler that returns with IRET retries the call.
  uint16_t cs = uint16_t(Reg(UC_X86_REG_CS));
  Deliver(handler, cs, uint16_t(last_ - (uint32_t(cs) << 4)));
  return true;
}

void Machine::ConsoleRead(uint16_t count, uint32_t linear) {
  if (count == 0) {
    Finish(0, 0);
    return;
  }
  if (consoleRest_.empty()) {
    if (TakeBreak())
      return;
    if (nextLine_ >= config_.InputLines.size()) {
      Finish(0, 0); // end of input
      return;
    }
    std::string line = config_.InputLines[nextLine_++];
    if (line.size() > 127)
      line.resize(127); // DOS's console line holds 127 characters
    line += "\r\n";
    result_.Stdout += line; // the echo of what was typed
    consoleRest_ = line;
  }
  size_t n = std::min<size_t>(count, consoleRest_.size());
  PutBytes(linear, consoleRest_.data(), n);
  consoleRest_.erase(0, n);
  Finish(0, uint16_t(n));
}

void Machine::BufferedInput(uint32_t linear) {
  if (TakeBreak())
    return;
  if (nextLine_ >= config_.InputLines.size()) {
    Stop(Outcome::Unsupported,
         "INT 21h AH=0Ah at the end of the scripted input (the console would "
         "wait forever), at " +
             Where(last_));
    return;
  }
  std::string line = config_.InputLines[nextLine_++];
  uint8_t room = mem_[linear];
  if (room == 0)
    return;
  if (line.size() > size_t(room - 1))
    line.resize(room - 1);       // DOS beeps at the extra keys and drops them
  result_.Stdout += line + "\r"; // Enter echoes CR only
  uint8_t length = uint8_t(line.size());
  PutBytes(linear + 1, &length, 1);
  line += '\r';
  PutBytes(linear + 2, line.data(), line.size());
}

void Machine::Dos() {
  uint16_t ax = uint16_t(Reg(UC_X86_REG_AX));
  uint16_t bx = uint16_t(Reg(UC_X86_REG_BX));
  uint16_t cx = uint16_t(Reg(UC_X86_REG_CX));
  uint16_t dx = uint16_t(Reg(UC_X86_REG_DX));
  uint16_t ds = uint16_t(Reg(UC_X86_REG_DS));
  uint8_t ah = uint8_t(ax >> 8), al = uint8_t(ax);
  ++result_.DosCalls[ah];
  uint32_t buffer = Linear(ds, dx);
  auto unsupported = [&](const std::string &what) {
    Stop(Outcome::Unsupported,
         "INT 21h " + what + " not supported, at " + Where(last_));
  };
  auto path = [&](bool *ok) {
    std::string text = ReadPath(buffer, ok);
    if (!*ok)
      Finish(detail::kPathNotFound, 0);
    return text;
  };
  bool ok = false;
  switch (ah) {
  case 0x02:
    result_.Stdout += char(dx & 0xFF);
    SetReg(UC_X86_REG_AL, dx & 0xFF);
    return;
  case 0x09: {
    uint32_t end = buffer;
    while (end < kMemorySize && end - buffer < 0x10000 && mem_[end] != '$')
      ++end;
    result_.Stdout.append(reinterpret_cast<const char *>(mem_ + buffer),
                          end - buffer);
    SetReg(UC_X86_REG_AL, '$');
    return;
  }
  case 0x0A:
    BufferedInput(buffer);
    return;
  case 0x25:
    PutWord(al * 4u, dx);
    PutWord(al * 4u + 2, ds);
    return;
  case 0x30:
    SetReg(UC_X86_REG_AX, 0x1606); // MS-DOS 6.22
    SetReg(UC_X86_REG_BX, 0xFF00);
    SetReg(UC_X86_REG_CX, 0);
    return;
  case 0x35:
    SetReg(UC_X86_REG_BX, Word(al * 4u));
    SetReg(UC_X86_REG_ES, Word(al * 4u + 2));
    return;
  case 0x3C:
  case 0x3D: {
    std::string name = path(&ok);
    if (!ok)
      return;
    uint16_t handle = 0;
    uint16_t error = ah == 0x3C ? files_.Create(name, cx, &handle)
                                : files_.Open(name, al, &handle);
    Finish(error, handle);
    return;
  }
  case 0x3E:
    Finish(files_.Close(bx), 0);
    return;
  case 0x3F: {
    DosFiles::Kind kind = files_.KindOf(bx);
    if (kind == DosFiles::Kind::Console) {
      ConsoleRead(cx, buffer);
      return;
    }
    std::unique_ptr<uint8_t[]> data(new uint8_t[cx ? cx : 1]);
    uint16_t done = 0;
    uint16_t error = files_.Read(bx, data.get(), cx, &done);
    if (!error)
      PutBytes(buffer, data.get(), done);
    Finish(error, done);
    return;
  }
  case 0x40: {
    uint32_t count =
        std::min<uint32_t>(cx, kMemorySize - std::min(buffer, kMemorySize));
    DosFiles::Kind kind = files_.KindOf(bx);
    if (kind == DosFiles::Kind::Console) {
      (bx == 2 ? result_.Stderr : result_.Stdout)
          .append(reinterpret_cast<const char *>(mem_ + buffer), count);
      Finish(0, uint16_t(count));
      return;
    }
    uint16_t done = 0;
    uint16_t error = files_.Write(bx, mem_ + buffer, uint16_t(count), &done);
    Finish(error, done);
    return;
  }
  case 0x41: {
    std::string name = path(&ok);
    if (ok)
      Finish(files_.Delete(name), 0);
    return;
  }
  case 0x42: {
    uint32_t position = 0;
    uint16_t error = files_.Seek(bx, al, uint32_t(cx) << 16 | dx, &position);
    Finish(error, uint16_t(position));
    if (!error)
      SetReg(UC_X86_REG_DX, position >> 16);
    return;
  }
  case 0x43: {
    if (al > 1) {
      unsupported("AX=" + Hex(ax, 4) + "h");
      return;
    }
    std::string name = path(&ok);
    if (!ok)
      return;
    if (al == 0) {
      uint16_t attributes = 0;
      uint16_t error = files_.GetAttributes(name, &attributes);
      Finish(error, ax);
      if (!error)
        SetReg(UC_X86_REG_CX, attributes);
    } else {
      Finish(files_.SetAttributes(name, cx), ax);
    }
    return;
  }
  case 0x44: {
    if (al != 0) {
      unsupported("AX=" + Hex(ax, 4) + "h");
      return;
    }
    uint16_t info = 0;
    uint16_t error = files_.DeviceInfo(bx, &info);
    Finish(error, info);
    if (!error)
      SetReg(UC_X86_REG_DX, info);
    return;
  }
  case 0x4C:
    Exit(al);
    return;
  default:
    unsupported("AH=" + Hex(ah, 2) + "h");
  }
}

// -------------------------------------------------------------- loading

bool Machine::Fail(Outcome outcome, const std::string &message) {
  result_.Outcome = outcome;
  result_.Message = message;
  return false;
}

bool Machine::Load(const std::string &programPath, const std::string &tail) {
  struct stat st;
  if (config_.DriveC.empty())
    return Fail(Outcome::LoadError,
                "no host folder for drive C: (Config::DriveC)");
  if (stat(config_.DriveC.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return Fail(Outcome::LoadError,
                "drive C: folder " + config_.DriveC + " is not a folder");
  if (!config_.CurrentDir.empty() &&
      (stat(config_.CurrentDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
    return Fail(Outcome::LoadError,
                "current folder " + config_.CurrentDir + " is not a folder");

  std::ifstream in(programPath, std::ios::binary);
  if (!in)
    return Fail(Outcome::LoadError, "cannot read " + programPath);
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (image.size() > 0xA0000)
    return Fail(Outcome::LoadError, programPath + " is too large");

  if (uc_open(UC_ARCH_X86, UC_MODE_16, &uc_) != UC_ERR_OK) {
    uc_ = nullptr;
    return Fail(Outcome::LoadError, "unicorn: cannot create an x86 engine");
  }
  mem_ = static_cast<uint8_t *>(aligned_alloc(4096, kMemorySize + 4096));
  memset(mem_, 0, kMemorySize + 4096);
  if (uc_mem_map_ptr(uc_, 0, kMemorySize, UC_PROT_ALL, mem_) != UC_ERR_OK)
    return Fail(Outcome::LoadError, "unicorn: cannot map memory");

  // Interrupt vectors: each points to "int n; retf 2" in the ROM segment,
  // so a program that chains to an old vector still reaches DOS.
  for (unsigned n = 0; n < 256; ++n) {
    uint32_t stub = kStubLinear + n * 8;
    const uint8_t code[5] = {0xCD, uint8_t(n), 0xCA, 0x02, 0x00};
    memcpy(mem_ + stub, code, sizeof code);
    uint32_t vector = DefaultVector(uint8_t(n));
    memcpy(mem_ + n * 4, &vector, 4);
  }

  // The environment: the variables, then the word 1 and the program's path.
  std::string base = programPath.substr(programPath.find_last_of('/') + 1);
  std::string env = std::string("COMSPEC=C:\\COMMAND.COM") + '\0' +
                    "PATH=C:\\" + '\0' + '\0' + '\x01' + '\0' + "C:\\" +
                    detail::DosName(base) + '\0';
  memcpy(mem_ + Linear(kEnvSegment, 0), env.data(), env.size());

  bool mz = image.size() >= 2 && ((image[0] == 'M' && image[1] == 'Z') ||
                                  (image[0] == 'Z' && image[1] == 'M'));
  uint16_t cs, ip, ss, sp, top;
  const uint16_t loadSegment = kPspSegment + 0x10;
  if (!mz) {
    if (image.size() > 0xFF00)
      return Fail(Outcome::LoadError, programPath + " is too large for a .com");
    memcpy(mem_ + Linear(kPspSegment, 0x100), image.data(), image.size());
    cs = ss = kPspSegment;
    ip = 0x100;
    sp = 0xFFFE; // the zero word at FFFE returns to PSP:0 (INT 20h)
    top = kTopSegment;
  } else {
    if (image.size() < 28)
      return Fail(Outcome::LoadError, programPath + ": MZ header cut short");
    auto field = [&](size_t index) {
      return uint16_t(image[index * 2] | image[index * 2 + 1] << 8);
    };
    uint16_t lastPage = field(1), pages = field(2), relocations = field(3);
    uint16_t headerParas = field(4), minAlloc = field(5), maxAlloc = field(6);
    uint32_t size = uint32_t(pages) * 512;
    if (lastPage)
      size -= 512 - (lastPage & 511);
    if (pages == 0 || size > image.size())
      return Fail(Outcome::LoadError,
                  programPath + ": MZ header gives a size beyond the file");
    uint32_t header = uint32_t(headerParas) * 16;
    if (header > size)
      return Fail(Outcome::LoadError,
                  programPath + ": MZ header larger than the file");
    uint32_t module = size - header;
    uint32_t moduleParas = (module + 15) / 16;
    uint32_t available = kTopSegment - loadSegment;
    if (moduleParas + minAlloc > available)
      return Fail(Outcome::LoadError, programPath + ": not enough memory");
    uint32_t extra = std::min<uint32_t>(std::max(maxAlloc, minAlloc),
                                        available - moduleParas);
    memcpy(mem_ + Linear(loadSegment, 0), image.data() + header, module);
    uint32_t table = field(12);
    if (table + uint32_t(relocations) * 4 > image.size())
      return Fail(Outcome::LoadError,
                  programPath + ": relocation table beyond the file");
    for (uint32_t i = 0; i < relocations; ++i) {
      const uint8_t *entry = image.data() + table + i * 4;
      uint16_t offset = uint16_t(entry[0] | entry[1] << 8);
      uint16_t segment = uint16_t(entry[2] | entry[3] << 8);
      uint32_t at = Linear(uint16_t(loadSegment + segment), offset);
      if (at + 1 >= kMemorySize)
        return Fail(Outcome::LoadError,
                    programPath + ": relocation outside memory");
      uint16_t word = uint16_t(Word(at) + loadSegment);
      memcpy(mem_ + at, &word, 2);
    }
    ss = uint16_t(loadSegment + field(7));
    sp = field(8);
    ip = field(10);
    cs = uint16_t(loadSegment + field(11));
    top = uint16_t(loadSegment + moduleParas + extra);
  }

  // The PSP.
  uint8_t *psp = mem_ + Linear(kPspSegment, 0);
  psp[0] = 0xCD;
  psp[1] = 0x20;
  memcpy(psp + 2, &top, 2);
  for (uint8_t n : {0x22, 0x23, 0x24}) {
    uint32_t vector = DefaultVector(n);
    memcpy(psp + 0x0A + (n - 0x22) * 4, &vector, 4);
  }
  uint16_t parent = kPspSegment, envSegment = kEnvSegment;
  memcpy(psp + 0x16, &parent, 2);
  const uint8_t jft[20] = {1,    1,    1,    0,    2,    0xFF, 0xFF,
                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  memcpy(psp + 0x18, jft, sizeof jft);
  memcpy(psp + 0x2C, &envSegment, 2);
  psp[0x32] = 20;
  const uint8_t jftPointer[4] = {0x18, 0, uint8_t(kPspSegment),
                                 uint8_t(kPspSegment >> 8)};
  memcpy(psp + 0x34, jftPointer, 4);
  memset(psp + 0x38, 0xFF, 4);
  psp[0x50] = 0xCD;
  psp[0x51] = 0x21;
  psp[0x52] = 0xCB;
  memset(psp + 0x5D, ' ', 11); // the two FCBs, empty
  memset(psp + 0x6D, ' ', 11);
  std::string text = tail.substr(0, 126);
  psp[0x80] = uint8_t(text.size());
  memcpy(psp + 0x81, text.data(), text.size());
  psp[0x81 + text.size()] = 0x0D;

  // Registers as DOS leaves them, with junk in the upper halves.
  const uint16_t low[8] = {0, 0x00FF, kPspSegment, 0, sp, 0x091C, ip, sp};
  for (int i = 0; i < 8; ++i)
    SetReg(kReg32[i], kJunk[i] << 16 | low[i]);
  SetReg(UC_X86_REG_CS, cs);
  SetReg(UC_X86_REG_SS, ss);
  SetReg(UC_X86_REG_DS, kPspSegment);
  SetReg(UC_X86_REG_ES, kPspSegment);
  SetReg(UC_X86_REG_FS, 0);
  SetReg(UC_X86_REG_GS, 0);
  SetReg(UC_X86_REG_EFLAGS, 0x0202);
  if (!mz)
    memset(mem_ + Linear(ss, sp), 0, 2);
  entry_ = Linear(cs, ip);
  return true;
}

Result Machine::Run(const std::string &programPath, const std::string &tail) {
  result_.Power = power_;
  if (!Load(programPath, tail))
    return result_;
  uc_hook hook;
  uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void *>(OnCode), this,
              1, 0);
  uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void *>(OnInterrupt),
              this, 1, 0);
  uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void *>(OnIn), this, 1,
              0, UC_X86_INS_IN);
  uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void *>(OnOut), this,
              1, 0, UC_X86_INS_OUT);
  uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void *>(OnCpuid), this,
              1, 0, UC_X86_INS_CPUID);
  uc_hook_add(uc_, &hook, UC_HOOK_MEM_UNMAPPED,
              reinterpret_cast<void *>(OnUnmapped), this, 1, 0);

  uc_err error = uc_emu_start(uc_, entry_, UINT64_MAX, 0, 0);
  if (!stopped_) {
    stopped_ = true;
    result_.Outcome = Outcome::CpuFault;
    switch (error) {
    case UC_ERR_INSN_INVALID:
      result_.Message = std::string("CPU fault ") + ExceptionName(6) + " at " +
                        Where(last_) + ": bytes " + Hex(mem_[last_], 2) + " " +
                        Hex(mem_[last_ + 1], 2);
      break;
    case UC_ERR_READ_UNMAPPED:
    case UC_ERR_WRITE_UNMAPPED:
    case UC_ERR_FETCH_UNMAPPED:
      result_.Message = std::string("CPU fault ") + ExceptionName(13) + " at " +
                        Where(last_) + ": " +
                        (error == UC_ERR_FETCH_UNMAPPED  ? "fetch from"
                         : error == UC_ERR_READ_UNMAPPED ? "read of"
                                                         : "write to") +
                        " linear 0x" + Hex(unmappedAddress_, 8) +
                        ", beyond a real-mode segment's 64 KiB limit";
      break;
    default:
      result_.Message = std::string("emulation ended at ") + Where(last_) +
                        " without an exit: " + uc_strerror(error);
    }
  }
  if (pending_ != Pending::None)
    ApplyPending();
  result_.Instructions = count_;
  result_.Power = power_;
  return result_;
}

} // namespace

Result Run(const Config &config, const std::string &programPath,
           const std::string &commandTail) {
  Machine machine(config);
  return machine.Run(programPath, commandTail);
}

std::string FormatTrace(const std::vector<Access> &trace) {
  std::string text;
  char line[64];
  for (const Access &access : trace) {
    static const char *const kNames[] = {"IN", "OUT", "WRMSR", "RDMSR"};
    bool msr =
        access.Kind == AccessKind::Wrmsr || access.Kind == AccessKind::Rdmsr;
    snprintf(line, sizeof line, "%-6s0x%0*X %u 0x%0*llX\n",
             kNames[int(access.Kind)], msr ? 8 : 4, access.Address,
             unsigned(access.Width), int(access.Width / 4),
             (unsigned long long)access.Value);
    text += line;
  }
  return text;
}

} // namespace k6emu
