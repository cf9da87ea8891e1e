// The processor's own rules, which unicorn cannot be asked about: the
// instructions the code hook looks at (WRMSR, RDMSR, SMSW, the privileged
// ones in virtual-8086 mode, POPF and IRET without CPUID, the ones a 386
// lacks, HLT), CPUID, the results fixed up at the next instruction, and
// where an exception goes. Virtual-8086 mode is real mode with those rules;
// the mode is CR0.PE's at each instruction, as a VCPI client switches to
// protected mode and back.
#pragma once

#include <stdint.h>

#include <string>

#include "emu/clocks/clocks.h"
#include "emu/engine.h"
#include "emu/power/power.h"
#include "emu/vcpi/vcpi.h"

namespace k6emu {
namespace detail {

// An instruction's prefixes, as far as the code hook needs them.
struct Decoded {
  unsigned length = 0; // prefix bytes
  bool op32 = false, addr32 = false, rep = false;
  int segment = -1;
};

// The first bytes the code hook looks at more closely: prefixes, 0F
// (WRMSR, RDMSR, CPUID, RDTSC, SMSW, privileged), POPF, IRET, HLT, CLI,
// STI.
struct InspectTable {
  InspectTable();
  bool at[256] = {};
};
extern const InspectTable kInspect;

// Reads the prefixes of the instruction at code into *decoded.
void DecodePrefixes(const uint8_t *code, Decoded *decoded);

// Whether the code hook looks at the instruction at code more closely,
// with its prefixes in *decoded then. It runs at every instruction, so the
// table's answer stays inline.
inline bool Decode(const uint8_t *code, Decoded *decoded) {
  if (!kInspect.at[*code])
    return false;
  DecodePrefixes(code, decoded);
  return true;
}

class Processor {
public:
  Processor(Engine &engine, const Config &config, PowerBlock &power,
            Clocks &clocks, VcpiServer &vcpi)
      : engine_(engine), config_(config), power_(power), clocks_(clocks),
        vcpi_(vcpi) {}

  // Reads the mode of the instruction at the code hook from CR0.PE, since a
  // VCPI client may have switched it.
  CpuMode ReadMode() const {
    if (engine_.Reg(UC_X86_REG_CR0) & kProtectionEnable)
      return CpuMode::Protected;
    return engine_.layout().v86 ? CpuMode::Virtual86 : CpuMode::Real;
  }
  // Looks at the instruction at address before it runs: it may fault, or
  // leave a result to fix up at the next instruction (Catch).
  void Inspect(uint32_t address, const Decoded &decoded);
  void Catch() {
    if (pending_ != Pending::None)
      ApplyPending();
  }
  // Delivers a real-mode interrupt to the handler at SEG << 16 | OFF; its
  // IRET returns to returnCs:returnIp.
  void Deliver(uint32_t handler, uint16_t returnCs, uint16_t returnIp);
  // Answers CPUID's leaves from Config::Cpu, as the configured processor would.
  void Cpuid();
  // An exception at linear: in protected mode the client's IDT takes it,
  // in real and virtual-8086 mode it ends the run.
  void Fault(uint32_t vector, uint32_t linear, const std::string &why);

private:
  // A result unicorn gets wrong, put right at the next instruction.
  enum class Pending {
    None,
    Rdmsr,
    StuckFlags,
    SmswRegister,
    SmswMemory,
    Rdtsc
  };

  bool HasCpuid() const { return config_.Cpu.HasCpuid && !config_.Cpu.Is386; }
  std::string CpuText() const;
  bool Missing386(uint32_t address, const uint8_t *op);
  uint32_t EffectiveAddress(const uint8_t *modrm, const Decoded &decoded) const;
  void ApplyPending();

  Engine &engine_;
  const Config &config_;
  PowerBlock &power_;
  Clocks &clocks_;
  VcpiServer &vcpi_;

  Pending pending_ = Pending::None;
  uint32_t pendingMsr_ = 0;
  unsigned smswRegister_ = 0;
  bool smswWide_ = false;
  uint32_t smswAt_ = 0;
  uint64_t tscRead_ = 0; // RDTSC's value, for its fix-up
};

} // namespace detail
} // namespace k6emu
