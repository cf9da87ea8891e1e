// The K6 power-management block: while EPMR's EN bit is set, aligned 32-bit
// accesses to the 16 ports at its I/O base reach the block, whose only
// register is BVC at base + 8. Every IN and OUT is traced, and a BVC write
// that starts a transition with the state of its guard; the timer's ports
// go to machine_timer.cpp.
#include "emu/machine_impl.h"

namespace k6emu {
namespace detail {

uint32_t Machine::In(uint32_t port, int size) {
  uint32_t ones = size == 1 ? 0xFF : size == 2 ? 0xFFFF : 0xFFFFFFFF;
  if (stopped_)
    return ones;
  port &= 0xFFFF;
  if (TimerPort(port))
    return TimerIn(port, size);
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
  if (TimerPort(port)) {
    TimerOut(port, size, value);
    return;
  }
  Trace(AccessKind::Out, port, uint8_t(size * 8), value);
  if (port == 0x20)
    EndOfInterrupt(uint8_t(value));
  uint32_t base = uint32_t(power_.Epmr) & 0xFFF0;
  if ((power_.Epmr & 1) && size == 4 && port == base + 8) {
    power_.Bvc = value;
    power_.BvcWritten = true;
    if (value >> 12) { // SGTC: the processor enters stop grant
      StartTransition();
      if (!stopped_)
        StopGrant(value);
    }
  }
}

// During stop grant the processor does not answer the bus's snoop cycles,
// so a bus master that moves data then hangs the machine unless the
// transition runs with interrupts off and the caches off and flushed.
void Machine::StartTransition() {
  Access &access = result_.Trace.back();
  access.Transition = true;
  access.CacheOff = Reg(UC_X86_REG_CR0) & kCacheDisable;
  access.Flushed = flushed_;
  if (!config_.BusMaster ||
      (access.InterruptsOff && access.CacheOff && access.Flushed))
    return;
  std::string why = !access.InterruptsOff ? "interrupts on"
                    : !access.CacheOff    ? "the cache on"
                                          : "the cache not flushed";
  Stop(Outcome::Hang, "the machine hung at " + Where(last_) +
                          ": a transition started with " + why +
                          " while a bus master was moving data");
}

// Real mode: a WBINVD with CR0.CD set flushes the caches for good; a MOV to
// CR0 that clears CD lets them fill again.
void Machine::WatchCache(uint8_t opcode, uint8_t modrm) {
  if (opcode == 0x09 && (Reg(UC_X86_REG_CR0) & kCacheDisable))
    flushed_ = true;
  if (opcode == 0x22 && ((modrm >> 3) & 7) == 0 &&
      !(Reg(kReg32[modrm & 7]) & kCacheDisable))
    flushed_ = false;
}

bool Machine::IsK6() const {
  const Cpu &cpu = config_.Cpu;
  return cpu.HasCpuid && cpu.Vendor == "AuthenticAMD" && cpu.Family == 5 &&
         (cpu.Model == 12 || cpu.Model == 13);
}

} // namespace detail
} // namespace k6emu
