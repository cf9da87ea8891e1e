// The K6 power-management block behind IN and OUT. Every access is traced,
// and a BVC write that starts a transition with the state of its guard.
#include "emu/power/power.h"

namespace k6emu {
namespace detail {

// The block answers only while EPMR enables it, and only aligned 32-bit
// reads; every other port reads as all ones, as on an empty bus.
uint32_t PowerBlock::In(uint32_t port, int size) {
  uint32_t ones = size == 1 ? 0xFF : size == 2 ? 0xFFFF : 0xFFFFFFFF;
  uint32_t base = uint32_t(state_.Epmr) & 0xFFF0;
  uint32_t value = ones;
  if ((state_.Epmr & 1) && size == 4 && (port & 3) == 0 && port >= base &&
      port < base + 16) {
    value = 0;
    if (port == base + 8)
      value = state_.BvcWritten ? state_.Bvc : (state_.Bvc & ~0xE0u);
  }
  engine_.Trace(AccessKind::In, port, uint8_t(size * 8), value);
  return value;
}

// A BVC write with SGTC set puts the processor into stop grant, which the
// caller then lets the clocks pass.
bool PowerBlock::Out(uint32_t port, int size, uint32_t value) {
  engine_.Trace(AccessKind::Out, port, uint8_t(size * 8), value);
  uint32_t base = uint32_t(state_.Epmr) & 0xFFF0;
  if (!(state_.Epmr & 1) || size != 4 || port != base + 8)
    return false;
  state_.Bvc = value;
  state_.BvcWritten = true;
  if (!(value >> 12))
    return false;
  StartTransition();
  return !engine_.Stopped();
}

// During stop grant the processor does not answer the bus's snoop cycles,
// so a bus master that moves data then hangs the machine unless the
// transition runs with interrupts off and the caches off and flushed.
void PowerBlock::StartTransition() {
  Access &access = engine_.result().Trace.back();
  access.Transition = true;
  access.CacheOff = engine_.Reg(UC_X86_REG_CR0) & kCacheDisable;
  access.Flushed = flushed_;
  if (!config_.BusMaster ||
      (access.InterruptsOff && access.CacheOff && access.Flushed))
    return;
  std::string why = !access.InterruptsOff ? "interrupts on"
                    : !access.CacheOff    ? "the cache on"
                                          : "the cache not flushed";
  engine_.Stop(Outcome::Hang, "the machine hung at " +
                                  engine_.Where(engine_.Current()) +
                                  ": a transition started with " + why +
                                  " while a bus master was moving data");
}

void PowerBlock::WatchCache(uint8_t opcode, uint8_t modrm) {
  if (opcode == 0x09 && (engine_.Reg(UC_X86_REG_CR0) & kCacheDisable))
    flushed_ = true;
  if (opcode == 0x22 && ((modrm >> 3) & 7) == 0 &&
      !(engine_.Reg(kReg32[modrm & 7]) & kCacheDisable))
    flushed_ = false;
}

bool PowerBlock::IsK6() const {
  const Cpu &cpu = config_.Cpu;
  return cpu.HasCpuid && cpu.Vendor == "AuthenticAMD" && cpu.Family == 5 &&
         (cpu.Model == 12 || cpu.Model == 13);
}

} // namespace detail
} // namespace k6emu
