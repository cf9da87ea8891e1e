// The machine's code hook, which runs before every instruction: it hands
// the instruction to the part whose turn it is (the VCPI server in
// protected mode, the driver loader while a driver routine runs, the
// clocks for IRQ0, the processor for its rules), counts it, and ends the
// run at the limit. Then the interrupts that reach the machine, which
// INT n sends to DOS, the memory manager or a handler of the program.
#include "emu/machine_impl.h"

namespace k6emu {
namespace detail {

// The code hook runs before each instruction; each part whose turn it is
// may stop the instruction before it runs.
void Machine::Code(uint32_t address) {
  if (stopped_)
    return;
  processor_.Catch();
  clocks_.CatchFlag();
  mode_ = processor_.ReadMode();
  if (vcpi_.Holds(mode_)) {
    if (!vcpi_.Step(address))
      return;
  } else if (address < 0x400) {
    Stop(Outcome::Hang, "the machine hung at " + Where(address) +
                            ": code ran in the interrupt table, as after a "
                            "jump through a null vector");
    return;
  }
  if (!driver_.Step(address))
    return;
  const uint8_t *code = mem_ + address;
  Decoded decoded;
  bool inspect = Decode(code, &decoded);
  // Each iteration of a REP instruction is one instruction; the arrival
  // after the last one, with the count run out, is none.
  if (inspect && decoded.rep && address == last_ &&
      Reg(decoded.addr32 ? UC_X86_REG_ECX : UC_X86_REG_CX) == 0)
    return;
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
    processor_.Inspect(address, decoded);
}

// An interrupt or exception that unicorn raises comes here; INT n goes to
// the program's handler when it hooked the vector, else to the machine.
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
    processor_.Fault(vector, last_, "");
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
    processor_.Deliver(handler, uint16_t(Reg(UC_X86_REG_CS)),
                       uint16_t(Reg(UC_X86_REG_IP)));
    return;
  }
  switch (number) {
  case 0x20:
    dos_.Terminate(0);
    return;
  case 0x21:
    dos_.Call();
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
