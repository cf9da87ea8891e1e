// The machine's side of its clocks (emu/clocks/clocks.h): the timer's ports,
// the PIC's EOI, IRQ0's deadline, stop grant and the BIOS's INT 08h.
#include "emu/clocks/clocks.h"

#include <stdio.h>
#include <string.h>

namespace k6emu {
namespace detail {

namespace {

// The BIOS's INT 08h sits at F000:0900 and does what a PC BIOS's does: it turns
// interrupts back on, counts the tick at 0040:006Ch, calls INT 1Ch and sends
// the EOI. It is real code, so its time counts as the program's does.
constexpr uint16_t kBiosTimer = 0x0900;
const uint8_t kBiosTimerCode[] = {
    0xFB,                   // sti
    0x1E,                   // push ds
    0x50,                   // push ax
    0xB8, 0x40, 0x00,       // mov ax, 0040h
    0x8E, 0xD8,             // mov ds, ax
    0xFF, 0x06, 0x6C, 0x00, // inc word [006Ch]
    0x75, 0x04,             // jnz +4
    0xFF, 0x06, 0x6E, 0x00, // inc word [006Eh]
    0xCD, 0x1C,             // int 1Ch
    0xB0, 0x20,             // mov al, 20h
    0xE6, 0x20,             // out 20h, al
    0x58,                   // pop ax
    0x1F,                   // pop ds
    0xCF,                   // iret
};
constexpr uint32_t kBiosTimerLinear = kStubLinear + kBiosTimer;
constexpr uint32_t kTicks = 0x46C; // 0040:006Ch

} // namespace

// After the vectors are set, vector 08h's stub jumps to the BIOS's handler and
// 1Ch's is an IRET; the tick count is the one since reset.
std::string Clocks::Install() {
  char text[96];
  if (!(config_.BusMhz > 0 && config_.BusMhz < 1e6)) {
    snprintf(text, sizeof text, "a bus clock of %g MHz is no clock",
             config_.BusMhz);
    return text;
  }
  double inForce = config_.Time.Multiplier;
  if (!IsMultiplier(config_.PinsMultiplier) ||
      (inForce != 0 && !IsMultiplier(inForce))) {
    snprintf(text, sizeof text,
             "a multiplier of %g is none of 2.0 3.0 3.5 4.0 4.5 5.0 5.5 6.0",
             IsMultiplier(config_.PinsMultiplier) ? inForce
                                                  : config_.PinsMultiplier);
    return text;
  }
  uint8_t *mem = engine_.Memory();
  memcpy(mem + kBiosTimerLinear, kBiosTimerCode, sizeof kBiosTimerCode);
  uint16_t jump = uint16_t(kBiosTimer - (0x08 * 8 + 3));
  const uint8_t stub[3] = {0xE9, uint8_t(jump), uint8_t(jump >> 8)};
  memcpy(mem + kStubLinear + 0x08 * 8, stub, sizeof stub);
  mem[kStubLinear + 0x1C * 8] = 0xCF;
  uint32_t ticks = timer_.TicksSinceReset();
  memcpy(mem + kTicks, &ticks, 4);
  irqAt_ = timer_.Deadline();
  return "";
}

// The BIOS's handler is the one whose EOI goes to the clocks.
bool Clocks::Answers(uint32_t port) const {
  return Timer::Answers(port) ||
         (port == 0x20 &&
          engine_.Current() - kBiosTimerLinear < sizeof kBiosTimerCode);
}

// A wide access reaches the ports one byte each, as on the 8-bit bus.
uint32_t Clocks::In(uint32_t port, int size) {
  uint32_t value = 0;
  for (int i = 0; i < size; ++i) {
    uint32_t at = port + uint32_t(i);
    uint32_t byte =
        Timer::Answers(at) ? timer_.In(at, engine_.CoreClocks()) : 0xFF;
    value |= byte << (8 * i);
  }
  if (config_.TraceTimer)
    engine_.Trace(AccessKind::In, port, uint8_t(size * 8), value);
  return value;
}

// The timer's mode byte names a mode the timer may lack; that ends the run
// rather than count wrong.
void Clocks::Out(uint32_t port, int size, uint32_t value) {
  if (config_.TraceTimer)
    engine_.Trace(AccessKind::Out, port, uint8_t(size * 8), value);
  for (int i = 0; i < size && !engine_.Stopped(); ++i) {
    uint32_t at = port + uint32_t(i);
    uint8_t byte = uint8_t(value >> (8 * i));
    if (at == 0x20)
      EndOfInterrupt(byte);
    else if (Timer::Answers(at) && !timer_.Out(at, byte, engine_.CoreClocks()))
      engine_.Stop(
          Outcome::Unsupported,
          "8254 mode byte " + Hex(byte, 2) + "h at " +
              engine_.Where(engine_.Current()) +
              ": only modes 0, 2 and 3, counting in binary, are emulated");
  }
  irqAt_ = std::min(irqAt_, timer_.Deadline());
}

// Only a non-specific EOI (20h) or the specific one for IRQ0 (60h) ends
// IRQ0's service, since the timer is the only source the PIC has here.
void Clocks::EndOfInterrupt(uint8_t value) {
  if (value != 0x20 && value != 0x60)
    return;
  timer_.EndOfInterrupt();
  if (timer_.Requesting())
    irqAt_ = std::min(irqAt_, engine_.CoreClocks());
}

// At the code hook of an instruction, before it runs: the request is
// polled, and taken when it may be; the instruction runs after the
// handler's IRET.
bool Clocks::Take(bool open) {
  timer_.Poll(engine_.CoreClocks());
  irqAt_ = timer_.Deadline();
  if (!timer_.Requesting() || !open)
    return false;
  timer_.Acknowledge();
  return true;
}

// The timer keeps the longest stretch with IF clear, so every change of IF
// reaches it.
void Clocks::ReadFlag(bool shadow) {
  watchIf_ = WatchIf::No;
  uint64_t clocks = engine_.CoreClocks();
  bool on = engine_.Reg(UC_X86_REG_EFLAGS) & kInterruptFlag;
  timer_.InterruptFlag(on, clocks);
  if (on && timer_.Requesting())
    irqAt_ = std::min(irqAt_, clocks + (shadow ? 1 : 0));
}

// A BVC write with SGTC set gives SGTC x 4096 bus clocks of stop grant, in
// which the core runs no instruction and its clock, which the TSC counts,
// stands still; with BDC = 10b the multiplier is IBF's afterwards.
void Clocks::StopGrant(uint32_t bvc) {
  double multiplier = timer_.Multiplier();
  if (((bvc >> 8) & 3) == 2)
    multiplier = kMultiplierByCode[(bvc >> 5) & 7];
  timer_.StopGrant(engine_.CoreClocks(), uint64_t(bvc >> 12) * 4096,
                   multiplier);
  irqAt_ = std::min(irqAt_, timer_.Deadline());
}

// An open stretch with IF clear counts to the end of the run.
void Clocks::End() {
  ReadFlag(false);
  uint64_t clocks = engine_.CoreClocks();
  Result &result = engine_.result();
  result.Time = timer_.State(clocks);
  result.ElapsedSeconds = timer_.ElapsedSeconds(clocks);
  result.LongestCliMicros = timer_.LongestCliMicros(clocks);
  result.Timer0Reprogrammed = timer_.Timer0Reprogrammed();
  result.SpeakerOn = timer_.SpeakerOn();
}

} // namespace detail
} // namespace k6emu
