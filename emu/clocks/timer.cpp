// The 8254 timer, port 61h and the core clock, as the BIOS leaves them:
// counter 0 in mode 3 with 65536 (IRQ0 at 18.2 Hz), counter 1 in mode 2
// with 18 (the refresh request every 15.1 us, which toggles port 61h bit
// 4), counter 2 in mode 3 for the beep with its gate (61h bit 0) closed.
// A counter's state follows from the input clock (edge) that loaded its
// count, so nothing runs per instruction: each access works out the count
// and the output at the current edge.
#include "emu/clocks/timer.h"

#include <math.h>

#include <algorithm>

namespace k6emu {

const double kMultiplierByCode[8] = {4.5, 5.0, 4.0, 5.5, 2.0, 3.0, 6.0, 3.5};

bool IsMultiplier(double value) {
  for (double m : kMultiplierByCode)
    if (value == m)
      return true;
  return false;
}

namespace detail {

Timer::Timer(const Config &config) : busHz_(config.BusMhz * 1e6) {
  const TimeState &time = config.Time;
  tsc0_ = time.Tsc;
  start_ = base_ = double(time.Nanoseconds) * 1e-9 * kPitHz;
  SetRate(time.Multiplier ? time.Multiplier : config.PinsMultiplier);
  counters_[1].mode = 2;
  counters_[1].access = 1;
  counters_[1].reload = 18;
  counters_[2].reload = 1331; // 896 Hz
  counters_[2].gate = false;
  Schedule(Edge(0));
}

// A rate that is no clock (a bus or multiplier of 0) stops time; the
// machine refuses such a configuration before it runs.
void Timer::SetRate(double multiplier) {
  multiplier_ = multiplier;
  double hz = busHz_ * multiplier;
  perClock_ = hz > 0 && isfinite(hz) ? kPitHz / hz : 0;
}

void Timer::StopGrant(uint64_t clocks, uint64_t busClocks, double multiplier) {
  base_ = Time(clocks) + (busHz_ > 0 ? double(busClocks) * kPitHz / busHz_ : 0);
  baseClocks_ = clocks;
  SetRate(multiplier);
  deadline_ = ClockOf(nextIrq_);
}

TimeState Timer::State(uint64_t clocks) const {
  TimeState state;
  state.Multiplier = multiplier_;
  state.Tsc = Tsc(clocks);
  state.Nanoseconds = uint64_t(llround(Time(clocks) / kPitHz * 1e9));
  return state;
}

// The first core clock at which the input clock has reached edge.
uint64_t Timer::ClockOf(uint64_t edge) const {
  if (edge == UINT64_MAX || perClock_ <= 0)
    return UINT64_MAX;
  if (double(edge) <= base_)
    return baseClocks_;
  uint64_t c = baseClocks_ + uint64_t(ceil((double(edge) - base_) / perClock_));
  while (c > baseClocks_ && Edge(c - 1) >= edge)
    --c;
  while (Edge(c) < edge)
    ++c;
  return c;
}

// Edges counted since the count was loaded, or -1 while none is: not yet
// written, not yet loaded, or in modes 2 and 3 held by a low gate.
int64_t Timer::Counted(const Counter &c, uint64_t edge) {
  if (!c.armed)
    return -1;
  if (!c.gate)
    return c.mode == 0 ? int64_t(c.frozen) : -1;
  return edge >= c.origin ? int64_t(edge - c.origin) : -1;
}

// Mode 0 goes high at terminal count, N edges after the load; mode 2 is
// low for the last edge of each period of N; mode 3 is high for the first
// half (the longer one for an odd N).
bool Timer::Output(const Counter &c, uint64_t edge) {
  int64_t k = Counted(c, edge);
  uint64_t n = c.reload;
  if (c.mode == 0)
    return k >= 0 && uint64_t(k) >= n;
  if (k < 0)
    return true;
  uint64_t at = uint64_t(k) % n;
  return c.mode == 2 ? at != n - 1 : at < (n + 1) / 2;
}

// Mode 3 steps by two and runs down twice per period, so its counts are
// even.
uint16_t Timer::Count(const Counter &c, uint64_t edge) {
  int64_t k = Counted(c, edge);
  uint64_t n = c.reload;
  if (k < 0)
    return uint16_t(n);
  if (c.mode == 0)
    return uint16_t(n - uint64_t(k));
  uint64_t at = uint64_t(k) % n;
  if (c.mode == 2)
    return uint16_t(n - at);
  uint64_t half = (n + 1) / 2;
  if (at >= half)
    at -= half;
  return uint16_t((n - 2 * at) & ~uint64_t(1));
}

// Finds the edge of the output's next rise after edge, which is terminal count
// in mode 0, the start of each period in modes 2 and 3.
uint64_t Timer::NextRise(const Counter &c, uint64_t edge) {
  if (!c.armed || !c.gate)
    return UINT64_MAX;
  int64_t k = Counted(c, edge);
  uint64_t n = c.reload;
  if (c.mode == 0)
    return k < int64_t(n) ? c.origin + n : UINT64_MAX;
  return c.origin + (uint64_t(std::max<int64_t>(k, 0)) / n + 1) * n;
}

void Timer::Schedule(uint64_t edge) {
  nextIrq_ = NextRise(counters_[0], edge);
  deadline_ = ClockOf(nextIrq_);
}

void Timer::Poll(uint64_t clocks) {
  uint64_t edge = Edge(clocks);
  if (edge < nextIrq_)
    return;
  request_ = true; // a request already pending absorbs this one
  Schedule(edge);
}

uint8_t Timer::In(uint32_t port, uint64_t clocks) {
  uint64_t edge = Edge(clocks);
  if (port == 0x61) {
    const Counter &refresh = counters_[1];
    int64_t k = Counted(refresh, edge);
    bool toggle = k >= 0 && (uint64_t(k) / refresh.reload) & 1;
    return uint8_t((port61_ & 0x0F) | toggle << 4 |
                   Output(counters_[2], edge) << 5);
  }
  if (port == 0x43)
    return 0xFF; // the command register cannot be read
  return ReadCounter(counters_[port - 0x40], edge);
}

bool Timer::Out(uint32_t port, uint8_t value, uint64_t clocks) {
  uint64_t edge = Edge(clocks);
  if (port == 0x61) {
    port61_ = value & 0x0F;
    if ((value & 3) == 3)
      speakerOn_ = true;
    SetGate(counters_[2], value & 1, edge);
    return true;
  }
  if (port == 0x43)
    return Command(value, edge);
  WriteCounter(counters_[port - 0x40], value, edge);
  if (port == 0x40) {
    reprogrammed_ = true;
    Schedule(edge);
  }
  return true;
}

// Port 43h takes a mode byte, a counter latch (access 00) or a read-back
// command (counter 11), which latches the counts and/or the status bytes of the
// counters it selects.
bool Timer::Command(uint8_t value, uint64_t edge) {
  unsigned select = value >> 6;
  if (select == 3) {
    for (unsigned i = 0; i < 3; ++i)
      if (value & (2u << i))
        Latch(counters_[i], !(value & 0x20), !(value & 0x10), edge);
    return true;
  }
  Counter &c = counters_[select];
  unsigned access = (value >> 4) & 3;
  if (access == 0) {
    Latch(c, true, false, edge);
    return true;
  }
  unsigned mode = (value >> 1) & 7;
  if (mode >= 6)
    mode -= 4; // 6 and 7 are 2 and 3
  if (select == 0)
    reprogrammed_ = true;
  if ((mode != 0 && mode != 2 && mode != 3) || (value & 1))
    return false;
  c.mode = uint8_t(mode);
  c.access = uint8_t(access);
  c.armed = false;
  c.writeHigh = c.readHigh = c.latched = c.statusLatched = false;
  if (select == 0)
    Schedule(edge);
  return true;
}

void Timer::Latch(Counter &c, bool count, bool status, uint64_t edge) {
  if (count && !c.latched) {
    c.latch = Count(c, edge);
    c.latched = true;
  }
  if (status && !c.statusLatched) {
    bool null = !c.armed || (c.gate && edge < c.origin);
    c.status =
        uint8_t(Output(c, edge) << 7 | null << 6 | c.access << 4 | c.mode << 1);
    c.statusLatched = true;
  }
}

// A latched status comes first, then the latched or live count in the
// counter's byte order; a latch holds until all its bytes are read.
uint8_t Timer::ReadCounter(Counter &c, uint64_t edge) {
  if (c.statusLatched) {
    c.statusLatched = false;
    return c.status;
  }
  uint16_t value = c.latched ? c.latch : Count(c, edge);
  bool high = c.access == 2 || (c.access == 3 && c.readHigh);
  if (c.access == 3)
    c.readHigh = !c.readHigh;
  if (!c.readHigh)
    c.latched = false;
  return uint8_t(high ? value >> 8 : value);
}

// In LSB-then-MSB order the first byte stops a mode 0 count and the second
// loads the new one.
void Timer::WriteCounter(Counter &c, uint8_t value, uint64_t edge) {
  switch (c.access) {
  case 1:
    Load(c, value, edge);
    return;
  case 2:
    Load(c, uint32_t(value) << 8, edge);
    return;
  }
  if (!c.writeHigh) {
    c.low = value;
    c.writeHigh = true;
    if (c.mode == 0)
      c.armed = false;
    return;
  }
  c.writeHigh = false;
  Load(c, c.low | uint32_t(value) << 8, edge);
}

// The first input clock after the write loads the count. A new count in
// mode 2 or 3 starts a new period there too (the 8254 would finish the
// current one first).
void Timer::Load(Counter &c, uint32_t count, uint64_t edge) {
  c.reload = count ? count : 65536;
  c.armed = true;
  c.frozen = 0;
  c.origin = edge + 1;
}

// A low gate pauses mode 0 and holds modes 2 and 3 with the output high; a
// rising gate lets mode 0 go on and reloads modes 2 and 3 at the next edge.
void Timer::SetGate(Counter &c, bool high, uint64_t edge) {
  if (high == c.gate)
    return;
  if (!high) {
    int64_t k = Counted(c, edge);
    c.frozen = k > 0 ? uint64_t(k) : 0;
    c.gate = false;
    return;
  }
  c.gate = true;
  c.origin = c.mode == 0 ? std::max(edge - c.frozen, c.origin) : edge + 1;
}

void Timer::InterruptFlag(bool on, uint64_t clocks) {
  if (on == interruptsOn_)
    return;
  interruptsOn_ = on;
  double now = Time(clocks);
  if (on)
    longestOff_ = std::max(longestOff_, now - offSince_);
  else
    offSince_ = now;
}

double Timer::LongestCliMicros(uint64_t clocks) const {
  double longest = longestOff_;
  if (!interruptsOn_)
    longest = std::max(longest, Time(clocks) - offSince_);
  return longest / kPitHz * 1e6;
}

} // namespace detail
} // namespace k6emu
