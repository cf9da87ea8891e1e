// The processor's rules (emu/processor/processor.h): what the code hook looks
// at, CPUID, the fix-ups at the next instruction and the way of exceptions.
#include "emu/processor/processor.h"

#include <string.h>

namespace k6emu {
namespace detail {

namespace {

constexpr uint32_t kIdFlag = 1u << 21;
constexpr uint32_t kAlignmentCheck = 1u << 18;  // EFLAGS.AC, from the 486 on
constexpr uint32_t kNotWriteThrough = 1u << 29; // CR0.NW

} // namespace

// An exception's name as a message gives it, e.g. "#GP (general
// protection)".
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

// A real-mode interrupt pushes FLAGS, CS and IP and clears IF and TF, as
// the processor delivers one.
void Processor::Deliver(uint32_t handler, uint16_t returnCs,
                        uint16_t returnIp) {
  uint16_t ss = uint16_t(engine_.Reg(UC_X86_REG_SS));
  uint16_t sp = uint16_t(engine_.Reg(UC_X86_REG_SP));
  uint32_t flags = engine_.Reg(UC_X86_REG_EFLAGS);
  const uint16_t frame[3] = {uint16_t(flags), returnCs, returnIp};
  for (uint16_t word : frame) {
    sp = uint16_t(sp - 2);
    engine_.PutWord(Engine::Linear(ss, sp), word);
  }
  engine_.SetReg(UC_X86_REG_SP, sp);
  engine_.SetReg(UC_X86_REG_EFLAGS, flags & ~0x300u); // IF and TF clear
  clocks_.InterruptsOff();
  engine_.SetReg(UC_X86_REG_CS, handler >> 16);
  engine_.SetReg(UC_X86_REG_IP, handler & 0xFFFF);
}

// The processor as a message names it, by the identity CPUID gives.
std::string Processor::CpuText() const {
  const Cpu &cpu = config_.Cpu;
  if (cpu.Is386)
    return "a 386";
  if (!cpu.HasCpuid)
    return "a processor without CPUID";
  return cpu.Vendor + " family " + std::to_string(cpu.Family) + " model " +
         std::to_string(cpu.Model);
}

// A fault at linear: in protected mode the client's IDT takes it, in real
// and virtual-8086 mode it ends the run.
void Processor::Fault(uint32_t vector, uint32_t linear,
                      const std::string &why) {
  if (engine_.Mode() == CpuMode::Protected) {
    vcpi_.Raise(vector, VcpiServer::Event::Fault, linear, why);
    return;
  }
  engine_.Stop(Outcome::CpuFault,
               std::string("CPU fault ") + ExceptionName(vector) + " at " +
                   engine_.Where(linear) + (why.empty() ? "" : ": " + why));
}

void Processor::Inspect(uint32_t address, const Decoded &decoded) {
  const Cpu &cpu = config_.Cpu;
  const uint8_t *op = engine_.Memory() + address + decoded.length;
  switch (op[0]) {
  case 0xFA: // CLI
  case 0xFB: // STI
    clocks_.FlagMayChange(op[0] == 0xFB);
    return;
  case 0x9D: // POPFD
  case 0xCF: // IRETD
    clocks_.FlagMayChange(false);
    if (op[0] == 0xCF)
      vcpi_.SawIret(); // the NMI handler's: where does it go?
    if (decoded.op32 && !HasCpuid())
      pending_ = Pending::StuckFlags;
    return;
  case 0xF4:
    engine_.Stop(Outcome::Unsupported,
                 "HLT at " + engine_.Where(address) +
                     ": no interrupt ever arrives on this machine");
    return;
  case 0x0F:
    break;
  default:
    return;
  }
  if (cpu.Is386 && Missing386(address, op))
    return;
  uint8_t second = op[1];
  if (second == 0x30 || second == 0x32) { // WRMSR, RDMSR
    const char *name = second == 0x30 ? "WRMSR" : "RDMSR";
    uint32_t msr = engine_.Reg(UC_X86_REG_ECX);
    if (engine_.Mode() == CpuMode::Virtual86) {
      Fault(13, address,
            std::string(name) +
                " in virtual-8086 mode (the memory manager traps it)");
      return;
    }
    if (msr == kEpmr && !power_.IsK6()) {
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
    uint64_t value = uint64_t(engine_.Reg(UC_X86_REG_EDX)) << 32 |
                     engine_.Reg(UC_X86_REG_EAX);
    engine_.Trace(AccessKind::Wrmsr, msr, 64, value);
    if (msr == kEpmr)
      power_.SetEpmr(value);
    return;
  }
  if (second == 0xA2) {
    if (!HasCpuid())
      Fault(6, address, "CPUID on " + CpuText());
    return;
  }
  if (second == 0x31) { // RDTSC: where CPUID reports the TSC
    if (!cpu.HasCpuid) {
      Fault(6, address, "RDTSC on " + CpuText());
      return;
    }
    pending_ = Pending::Rdtsc;
    tscRead_ = clocks_.Tsc();
    return;
  }
  if (engine_.Mode() == CpuMode::Protected && second == 0x22 &&
      ((op[2] >> 3) & 7) == 0 &&
      (~engine_.Reg(kReg32[op[2] & 7]) & (kPaging | kProtectionEnable))) {
    vcpi_.Fault("MOV to CR0 at " + engine_.Where(address) +
                " clears PE or PG in protected mode: only the server may "
                "leave it");
    return;
  }
  if (engine_.Mode() != CpuMode::Virtual86) {
    power_.WatchCache(second, op[2]);
    return;
  }
  // In virtual-8086 mode SMSW shows PE and the privileged instructions trap, as
  // they do under a memory manager.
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

// A 386 lacks the 486's and Pentium's instructions, #UD in every mode,
// and CR0's cache control: a MOV to CR0 that sets CD or NW is #GP (in
// virtual-8086 mode the move traps before). True when the instruction
// faulted.
bool Processor::Missing386(uint32_t address, const uint8_t *op) {
  static const struct {
    uint8_t first, last;
    const char *name;
  } kMissing[] = {
      {0x08, 0x08, "INVD"},    {0x09, 0x09, "WBINVD"}, {0x30, 0x30, "WRMSR"},
      {0x31, 0x31, "RDTSC"},   {0x32, 0x32, "RDMSR"},  {0xA2, 0xA2, "CPUID"},
      {0xB0, 0xB1, "CMPXCHG"}, {0xC0, 0xC1, "XADD"},   {0xC8, 0xCF, "BSWAP"}};
  const char *name = nullptr;
  for (const auto &m : kMissing)
    if (op[1] >= m.first && op[1] <= m.last)
      name = m.name;
  unsigned reg = (op[2] >> 3) & 7;
  if (op[1] == 0x01 && reg == 7 && (op[2] >> 6) != 3)
    name = "INVLPG";
  if (name) {
    Fault(6, address, std::string(name) + " on a 386");
    return true;
  }
  if (op[1] == 0x22 && reg == 0 && engine_.Mode() != CpuMode::Virtual86 &&
      (engine_.Reg(kReg32[op[2] & 7]) & (kCacheDisable | kNotWriteThrough))) {
    Fault(13, address,
          "MOV to CR0 sets CD or NW on a 386, which has no cache control");
    return true;
  }
  return false;
}

void Processor::ApplyPending() {
  Pending pending = pending_;
  pending_ = Pending::None;
  switch (pending) {
  case Pending::None:
    break;
  case Pending::Rdmsr: {
    uint64_t value;
    if (pendingMsr_ == kEpmr) {
      value = power_.Epmr();
      engine_.SetReg(UC_X86_REG_EAX, uint32_t(value));
      engine_.SetReg(UC_X86_REG_EDX, uint32_t(value >> 32));
    } else {
      value = uint64_t(engine_.Reg(UC_X86_REG_EDX)) << 32 |
              engine_.Reg(UC_X86_REG_EAX);
    }
    engine_.Trace(AccessKind::Rdmsr, pendingMsr_, 64, value);
    break;
  }
  case Pending::StuckFlags: {
    uint32_t stuck = kIdFlag | (config_.Cpu.Is386 ? kAlignmentCheck : 0);
    uint32_t flags = engine_.Reg(UC_X86_REG_EFLAGS);
    if (flags & stuck)
      engine_.SetReg(UC_X86_REG_EFLAGS, flags & ~stuck);
    break;
  }
  case Pending::SmswRegister:
    if (smswWide_)
      engine_.SetReg(kReg32[smswRegister_],
                     engine_.Reg(kReg32[smswRegister_]) | 1);
    else
      engine_.SetReg(kReg16[smswRegister_],
                     engine_.Reg(kReg16[smswRegister_]) | 1);
    break;
  case Pending::Rdtsc:
    engine_.SetReg(UC_X86_REG_EAX, uint32_t(tscRead_));
    engine_.SetReg(UC_X86_REG_EDX, uint32_t(tscRead_ >> 32));
    break;
  case Pending::SmswMemory:
    if (smswAt_ != UINT32_MAX) {
      uint8_t low = uint8_t(engine_.Memory()[smswAt_] | 1);
      engine_.PutBytes(smswAt_, &low, 1);
    }
    break;
  }
}

void Processor::Cpuid() {
  const Cpu &cpu = config_.Cpu;
  uint32_t leaf = engine_.Reg(UC_X86_REG_EAX);
  uint32_t regs[4] = {0, 0, 0, 0}; // EAX, EBX, ECX, EDX
  bool extended = cpu.L2Kib >= 0;
  if (leaf == 0 || (extended && leaf == 0x80000000)) {
    // Both give the highest leaf of their range and the vendor, as AMD's
    // processors do; 8000_0006h is the K6-III's last.
    char vendor[12] = {};
    memcpy(vendor, cpu.Vendor.data(), std::min<size_t>(12, cpu.Vendor.size()));
    regs[0] = leaf == 0 ? 1 : 0x80000006;
    memcpy(&regs[1], vendor, 4);
    memcpy(&regs[3], vendor + 4, 4);
    memcpy(&regs[2], vendor + 8, 4);
  } else if (extended && leaf == 0x80000006 && cpu.L2Kib > 0) {
    // The L2 cache as the K6-III+ and K6-2+ describe theirs: the size in
    // KiB, 4-way (4), two 32-byte lines per tag.
    regs[2] = uint32_t(cpu.L2Kib) << 16 | 0x4220;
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
  engine_.SetReg(UC_X86_REG_EAX, regs[0]);
  engine_.SetReg(UC_X86_REG_EBX, regs[1]);
  engine_.SetReg(UC_X86_REG_ECX, regs[2]);
  engine_.SetReg(UC_X86_REG_EDX, regs[3]);
}

} // namespace detail
} // namespace k6emu
