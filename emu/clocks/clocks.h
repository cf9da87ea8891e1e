// The machine's side of its clocks: the timer's ports behind IN and OUT
// (left out of the trace unless Config::TraceTimer), the PIC's EOI, when
// IRQ0 is due, the stop grant of a BVC write, and the BIOS's INT 08h,
// which is ROM code that runs, counts and takes time as the program's own
// does. The clocks themselves are the Timer, which knows no unicorn.
#pragma once

#include <stdint.h>

#include <string>

#include "emu/clocks/timer.h"
#include "emu/engine.h"

namespace k6emu {
namespace detail {

class Clocks {
public:
  Clocks(Engine &engine, const Config &config)
      : engine_(engine), config_(config), timer_(config) {}

  // Puts the BIOS's timer handler and the tick count into memory after the
  // vectors; the reason the clocks cannot run, or empty.
  std::string Install();

  // The timer's ports, and the PIC's command port when the BIOS's handler
  // sends its EOI there.
  bool Answers(uint32_t port) const;
  uint32_t In(uint32_t port, int size);
  void Out(uint32_t port, int size, uint32_t value);
  void EndOfInterrupt(uint8_t value);

  // Whether IRQ0 may be due at this instruction: the code hook asks Take
  // only then.
  bool Due() const { return engine_.CoreClocks() >= irqAt_; }
  // Takes IRQ0 when it is requested and open (IF set, outside protected
  // mode and VCPI's switches): the caller delivers it.
  bool Take(bool open);

  // IF may have changed at the current instruction (CLI, STI, POPF, IRET);
  // after STI a request waits for one more instruction.
  void FlagMayChange(bool shadow) {
    watchIf_ = shadow ? WatchIf::AfterNext : WatchIf::Now;
  }
  // At the next instruction the change that FlagMayChange announced is
  // read.
  void CatchFlag() {
    if (watchIf_ != WatchIf::No)
      ReadFlag(watchIf_ == WatchIf::AfterNext);
  }
  // IF as it is now; a request that waited for it is taken at the next
  // instruction, or after it when shadow (STI) holds it off.
  void ReadFlag(bool shadow);
  // An interrupt's delivery clears IF.
  void InterruptsOff() { timer_.InterruptFlag(false, engine_.CoreClocks()); }

  uint64_t Tsc() const { return timer_.Tsc(engine_.CoreClocks()); }
  void StopGrant(uint32_t bvc);
  // Writes the clocks' part of the result at the end of the run.
  void End();

  // The vectors whose default handlers are ROM code the program runs: the
  // BIOS's INT 08h and its INT 1Ch, a bare IRET.
  static bool RomVector(uint8_t number) {
    return number == 0x08 || number == 0x1C;
  }

private:
  enum class WatchIf : uint8_t { No, Now, AfterNext };

  Engine &engine_;
  const Config &config_;
  // The code hook looks at IRQ0 only when the core clocks run reach irqAt_,
  // so that most instructions cost no poll.
  Timer timer_;
  uint64_t irqAt_ = 0;
  WatchIf watchIf_ = WatchIf::No;
};

} // namespace detail
} // namespace k6emu
