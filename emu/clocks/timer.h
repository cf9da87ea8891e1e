// The PC's clocks, apart from the processor that reads them: the core clock
// (bus clock times the multiplier in force) that the TSC counts, the 8254
// timer's three counters on their 1,193,182 Hz input, port 61h, the PIC's
// IRQ0 line and how long interrupts stay off. Time is counted in the
// timer's input clocks since reset and follows from the core clocks run:
// each executed instruction is one core clock, and a stop grant adds bus
// clocks without any. Nothing here knows unicorn; the machine passes the
// core clocks run so far (Engine::CoreClocks) to each call.
#pragma once

#include <stdint.h>

#include "emu/config.h"

namespace k6emu {
namespace detail {

constexpr double kPitHz = 1193182.0;

class Timer {
public:
  explicit Timer(const Config &config);

  // The multiplier in force and the TSC are read at the core clocks run.
  double Multiplier() const { return multiplier_; }
  uint64_t Tsc(uint64_t clocks) const { return tsc0_ + clocks; }
  // In stop grant busClocks pass with no core clock (the TSC stands still),
  // then the multiplier is the one given.
  void StopGrant(uint64_t clocks, uint64_t busClocks, double multiplier);
  double ElapsedSeconds(uint64_t clocks) const {
    return (Time(clocks) - start_) / kPitHz;
  }
  TimeState State(uint64_t clocks) const;
  // IRQ0s the BIOS counted since reset, had counter 0 stayed as it left it.
  uint32_t TicksSinceReset() const { return uint32_t(uint64_t(start_) >> 16); }

  // Ports 40h-43h and 61h, one byte each. Out is false for a mode the
  // timer lacks (1, 4, 5 or BCD counting).
  static bool Answers(uint32_t port) {
    return (port >= 0x40 && port <= 0x43) || port == 0x61;
  }
  uint8_t In(uint32_t port, uint64_t clocks);
  bool Out(uint32_t port, uint8_t value, uint64_t clocks);

  // Counter 0's rising output requests IRQ0 at the PIC, which keeps one request
  // and serves none while one is in service, until its EOI. Deadline is the
  // core clock at which the next request comes.
  uint64_t Deadline() const { return deadline_; }
  void Poll(uint64_t clocks);
  bool Requesting() const { return request_ && !inService_; }
  void Acknowledge() { request_ = false, inService_ = true; }
  void EndOfInterrupt() { inService_ = false; }

  // The timer follows IF's changes, because a tool is judged by the longest
  // stretch with it clear, an open one included, in microseconds.
  void InterruptFlag(bool on, uint64_t clocks);
  double LongestCliMicros(uint64_t clocks) const;

  bool Timer0Reprogrammed() const { return reprogrammed_; }
  bool SpeakerOn() const { return speakerOn_; }

private:
  struct Counter {
    uint8_t mode = 3, access = 3; // access: 1 LSB, 2 MSB, 3 LSB then MSB
    uint32_t reload = 65536;      // the count; 0 written means 65536
    bool armed = true;            // a count is loaded or due
    bool gate = true;
    uint64_t origin = 0; // the input clock (edge) that loaded the count
    uint64_t frozen = 0; // mode 0 with the gate low: edges counted
    bool writeHigh = false, readHigh = false; // LSB/MSB flip-flops
    uint8_t low = 0;                          // the LSB written first
    bool latched = false, statusLatched = false;
    uint16_t latch = 0;
    uint8_t status = 0;
  };

  double Time(uint64_t clocks) const {
    return base_ + double(clocks - baseClocks_) * perClock_;
  }
  uint64_t Edge(uint64_t clocks) const { return uint64_t(Time(clocks)); }
  uint64_t ClockOf(uint64_t edge) const;
  void SetRate(double multiplier);

  static int64_t Counted(const Counter &c, uint64_t edge);
  static bool Output(const Counter &c, uint64_t edge);
  static uint16_t Count(const Counter &c, uint64_t edge);
  static uint64_t NextRise(const Counter &c, uint64_t edge);
  uint8_t ReadCounter(Counter &c, uint64_t edge);
  void WriteCounter(Counter &c, uint8_t value, uint64_t edge);
  void Load(Counter &c, uint32_t count, uint64_t edge);
  bool Command(uint8_t value, uint64_t edge);
  void Latch(Counter &c, bool count, bool status, uint64_t edge);
  void SetGate(Counter &c, bool high, uint64_t edge);
  void Schedule(uint64_t edge);

  const double busHz_;
  double multiplier_ = 0;
  double perClock_ = 0;     // input clocks per core clock
  double start_ = 0;        // input clocks since reset at the start
  double base_ = 0;         // input clocks since reset at baseClocks_
  uint64_t baseClocks_ = 0; // core clocks run when the rate last changed
  uint64_t tsc0_ = 0;       // the TSC at the start of the run
  Counter counters_[3];
  uint8_t port61_ = 0;    // bits 3..0 as written
  uint64_t nextIrq_ = 0;  // the edge of counter 0's next rise
  uint64_t deadline_ = 0; // the core clock of that edge
  bool request_ = false, inService_ = false;
  bool interruptsOn_ = true;
  double offSince_ = 0, longestOff_ = 0; // input clocks
  bool reprogrammed_ = false, speakerOn_ = false;
};

} // namespace detail
} // namespace k6emu
