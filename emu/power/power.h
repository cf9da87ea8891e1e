// The K6 power-management block: while EPMR's EN bit is set, aligned 32-bit
// accesses to the 16 ports at its I/O base reach the block, whose only
// register is BVC at base + 8. The block also keeps what the guard of a
// transition looks at: whether the caches were flushed with CR0.CD set.
#pragma once

#include <stdint.h>

#include "emu/engine.h"

namespace k6emu {
namespace detail {

class PowerBlock {
public:
  PowerBlock(Engine &engine, const Config &config)
      : engine_(engine), config_(config), state_(config.Power) {}

  const PowerState &State() const { return state_; }
  uint64_t Epmr() const { return state_.Epmr; }
  void SetEpmr(uint64_t value) { state_.Epmr = value; }
  // Only a K6-2+ or K6-III+ has EPMR; other processors fault on it.
  bool IsK6() const;

  // Every port that is not the timer's comes here and is traced. Out is
  // true when a BVC write starts a stop grant that the guard let through.
  uint32_t In(uint32_t port, int size);
  bool Out(uint32_t port, int size, uint32_t value);

  // In real mode a WBINVD with CR0.CD set flushes the caches for good, and a
  // MOV to CR0 that clears CD lets them fill again; a transition's guard asks
  // for both.
  void WatchCache(uint8_t opcode, uint8_t modrm);

private:
  void StartTransition();

  Engine &engine_;
  const Config &config_;
  PowerState state_;
  bool flushed_ = false; // WBINVD ran with CR0.CD set, and CD is still set
};

} // namespace detail
} // namespace k6emu
