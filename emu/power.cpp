// The K6 power-management block: while EPMR's EN bit is set, aligned 32-bit
// accesses to the 16 ports at its I/O base reach the block, whose only
// register is BVC at base + 8. Every IN and OUT is traced.
#include "emu/machine_impl.h"

namespace k6emu {
namespace detail {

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

bool Machine::IsK6() const {
  const Cpu &cpu = config_.Cpu;
  return cpu.HasCpuid && cpu.Vendor == "AuthenticAMD" && cpu.Family == 5 &&
         (cpu.Model == 12 || cpu.Model == 13);
}

} // namespace detail
} // namespace k6emu
