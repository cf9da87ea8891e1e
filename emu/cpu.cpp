// The emulated processor: the code hook that counts instructions and looks
// at the ones unicorn cannot be asked about (WRMSR, RDMSR, SMSW, the
// privileged ones in virtual-8086 mode, POPF and IRET without CPUID, the
// instructions a 386 lacks), CPUID, and the interrupts that reach the
// machine. Virtual-8086 mode is
// real mode with those rules; the mode is CR0.PE's at each instruction,
// as a VCPI client switches to protected mode and back.
#include "emu/machine_impl.h"

#include <string.h>

namespace k6emu {
namespace detail {

const int kReg16[8] = {UC_X86_REG_AX, UC_X86_REG_CX, UC_X86_REG_DX,
                       UC_X86_REG_BX, UC_X86_REG_SP, UC_X86_REG_BP,
                       UC_X86_REG_SI, UC_X86_REG_DI};
const int kReg32[8] = {UC_X86_REG_EAX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                       UC_X86_REG_EBX, UC_X86_REG_ESP, UC_X86_REG_EBP,
                       UC_X86_REG_ESI, UC_X86_REG_EDI};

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

namespace {

constexpr uint32_t kIdFlag = 1u << 21;
constexpr uint32_t kAlignmentCheck = 1u << 18;  // EFLAGS.AC, from the 486 on
constexpr uint32_t kNotWriteThrough = 1u << 29; // CR0.NW

// Segment override prefixes 26, 2E, 36, 3E, 64, 65.
const int kSegReg[6] = {UC_X86_REG_ES, UC_X86_REG_CS, UC_X86_REG_SS,
                        UC_X86_REG_DS, UC_X86_REG_FS, UC_X86_REG_GS};
enum { kEs, kCs, kSs, kDs, kFs, kGs };

// First bytes the code hook looks at more closely: prefixes, 0F (WRMSR,
// RDMSR, CPUID, RDTSC, SMSW, privileged), POPF, IRET, HLT, CLI, STI.
struct InspectTable {
  bool at[256] = {};
  InspectTable() {
    for (int byte = 0; byte < 256; ++byte)
      at[byte] = IsPrefix(uint8_t(byte));
    at[0x0F] = at[0x9D] = at[0xCF] = at[0xF4] = at[0xFA] = at[0xFB] = true;
  }
};
const InspectTable kInspect;

} // namespace

void Machine::Code(uint32_t address) {
  if (stopped_)
    return;
  if (pending_ != Pending::None)
    ApplyPending();
  clocks_.CatchFlag();
  mode_ = ReadMode();
  if (vcpi_.Holds(mode_)) {
    if (!vcpi_.Step(address))
      return;
  } else if (address < 0x400) {
    Stop(Outcome::Hang, "the machine hung at " + Where(address) +
                            ": code ran in the interrupt table, as after a "
                            "jump through a null vector");
    return;
  }
  if (returnAt_ != UINT32_MAX) { // a driver routine runs
    if (address == returnAt_) {
      returned_ = true;
      uc_emu_stop(uc_);
      return;
    }
    TrackStack();
  }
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
    // Each iteration of a REP instruction is one instruction; the arrival
    // after the last one, with the count run out, is none.
    if (decoded.rep && address == last_ &&
        Reg(decoded.addr32 ? UC_X86_REG_ECX : UC_X86_REG_CX) == 0)
      return;
  }
  if (count_ >= config_.MaxInstructions) {
    Stop(Outcome::InstructionLimit,
         "instruction limit of " + std::to_string(config_.MaxInstructions) +
             " reached at " + Where(address));
    return;
  }
  if (clocks_.Due() && Irq(address))
    return;
  ++count_;
  if (mode_ == CpuMode::Protected)
    vcpi_.CountClient();
  last_ = address;
  if (inspect)
    Inspect(address, decoded);
}

void Machine::Inspect(uint32_t address, const Decoded &decoded) {
  const Cpu &cpu = config_.Cpu;
  const uint8_t *op = mem_ + address + decoded.length;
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
    Stop(Outcome::Unsupported,
         "HLT at " + Where(address) +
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
    uint32_t msr = Reg(UC_X86_REG_ECX);
    if (mode_ == CpuMode::Virtual86) {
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
    uint64_t value = uint64_t(Reg(UC_X86_REG_EDX)) << 32 | Reg(UC_X86_REG_EAX);
    Trace(AccessKind::Wrmsr, msr, 64, value);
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
  if (mode_ == CpuMode::Protected && second == 0x22 &&
      ((op[2] >> 3) & 7) == 0 &&
      (~Reg(kReg32[op[2] & 7]) & (kPaging | kProtectionEnable))) {
    vcpi_.Fault("MOV to CR0 at " + Where(address) +
                " clears PE or PG in protected mode: only the server may "
                "leave it");
    return;
  }
  if (mode_ != CpuMode::Virtual86) {
    power_.WatchCache(second, op[2]);
    return;
  }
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

// A 386 lacks the 486's and Pentium's instructions, #UD in every mode,
// and CR0's cache control: a MOV to CR0 that sets CD or NW is #GP (in
// virtual-8086 mode the move traps before). True when the instruction
// faulted.
bool Machine::Missing386(uint32_t address, const uint8_t *op) {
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
  if (op[1] == 0x22 && reg == 0 && mode_ != CpuMode::Virtual86 &&
      (Reg(kReg32[op[2] & 7]) & (kCacheDisable | kNotWriteThrough))) {
    Fault(13, address,
          "MOV to CR0 sets CD or NW on a 386, which has no cache control");
    return true;
  }
  return false;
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
      value = power_.Epmr();
      SetReg(UC_X86_REG_EAX, uint32_t(value));
      SetReg(UC_X86_REG_EDX, uint32_t(value >> 32));
    } else {
      value = uint64_t(Reg(UC_X86_REG_EDX)) << 32 | Reg(UC_X86_REG_EAX);
    }
    Trace(AccessKind::Rdmsr, pendingMsr_, 64, value);
    break;
  }
  case Pending::StuckFlags: {
    uint32_t stuck = kIdFlag | (config_.Cpu.Is386 ? kAlignmentCheck : 0);
    uint32_t flags = Reg(UC_X86_REG_EFLAGS);
    if (flags & stuck)
      SetReg(UC_X86_REG_EFLAGS, flags & ~stuck);
    break;
  }
  case Pending::SmswRegister:
    if (smswWide_)
      SetReg(kReg32[smswRegister_], Reg(kReg32[smswRegister_]) | 1);
    else
      SetReg(kReg16[smswRegister_], Reg(kReg16[smswRegister_]) | 1);
    break;
  case Pending::Rdtsc:
    SetReg(UC_X86_REG_EAX, uint32_t(tscRead_));
    SetReg(UC_X86_REG_EDX, uint32_t(tscRead_ >> 32));
    break;
  case Pending::SmswMemory:
    if (smswAt_ != UINT32_MAX) {
      uint8_t low = uint8_t(mem_[smswAt_] | 1);
      PutBytes(smswAt_, &low, 1);
    }
    break;
  }
}

CpuMode Machine::ReadMode() const {
  if (Reg(UC_X86_REG_CR0) & kProtectionEnable)
    return CpuMode::Protected;
  return layout_.v86 ? CpuMode::Virtual86 : CpuMode::Real;
}

void Machine::Cpuid() {
  const Cpu &cpu = config_.Cpu;
  uint32_t leaf = Reg(UC_X86_REG_EAX);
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
  if (mode_ == CpuMode::Protected) {
    vcpi_.Raise(number, VcpiServer::Event::Software, last_, "");
    return;
  }
  bool fromStub = (last_ >= kStubLinear && last_ < kStubLinear + kStubBytes) ||
                  (layout_.emm && last_ == Linear(kEmmSegment, kEmmEntry));
  uint32_t handler = Vector(number);
  if (!fromStub &&
      (handler != OwnVector(number) || Clocks::RomVector(number))) {
    // The program hooked this vector, or the ROM serves it: a real
    // interrupt.
    Deliver(handler, uint16_t(Reg(UC_X86_REG_CS)),
            uint16_t(Reg(UC_X86_REG_IP)));
    return;
  }
  switch (number) {
  case 0x20:
    Terminate(0);
    return;
  case 0x21:
    Dos();
    return;
  case 0x2F:
    if (mode_ == CpuMode::Virtual86 && Reg(UC_X86_REG_AX) == 0x1600) {
      vcpi_.Multiplex();
      return;
    }
    break;
  case 0x67:
    if (layout_.emm && Reg(UC_X86_REG_AH) == 0xDE) {
      vcpi_.Ems();
      return;
    }
    break;
  }
  Stop(Outcome::Unsupported, "INT " + Hex(number, 2) +
                                 "h (AH=" + Hex(Reg(UC_X86_REG_AH), 2) +
                                 "h) not supported, at " + Where(last_));
}

} // namespace detail
} // namespace k6emu
