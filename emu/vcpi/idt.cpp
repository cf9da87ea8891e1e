// Interrupts and exceptions in protected mode, where the VCPI client's
// IDT is loaded, as the processor takes them: the gate for the vector, a
// frame of the gate's size on the current stack (at level 0 there is no
// stack switch), the handler. A fault in that delivery is delivered in
// turn, as a double fault when both are contributory, and a fault in the
// double fault's delivery shuts the processor down: the board resets the
// machine. Config::Nmi's one NMI goes the same way, and its handler's IRET
// must come back exactly where the NMI came in.
#include "emu/vcpi/vcpi.h"

#include "emu/vcpi/vcpi_tables.h"

namespace k6emu {
namespace detail {

namespace {

constexpr uint32_t kTrapFlag = 1u << 8;
constexpr uint32_t kNestedTask = 1u << 14;
constexpr uint32_t kResumeFlag = 1u << 16;
constexpr uint32_t kVirtual8086 = 1u << 17;
constexpr uint32_t kDoubleFault = 8;

bool HasErrorCode(uint32_t vector) {
  return vector == 8 || (vector >= 10 && vector <= 14) || vector == 17;
}

// #DE, #TS, #NP, #SS, #GP: two of them, or a #PF and one of them or a
// second #PF, make a double fault.
bool Contributory(uint32_t vector) {
  return vector == 0 || (vector >= 10 && vector <= 13);
}

} // namespace

// Raises the vector at linear as a fault (the return address is the faulting
// instruction), INT n (the next one) or the NMI (the interrupted one).
void VcpiServer::Raise(uint32_t vector, Event event, uint32_t linear,
                       const std::string &why) {
  uint32_t eip = event == Event::Software ? engine_.Reg(UC_X86_REG_EIP)
                                          : linear - CodeBase();
  bool external = event != Event::Software;
  bool errorCode = event == Event::Fault && HasErrorCode(vector);
  Trap trap{vector, 0};
  for (;;) {
    Trap fault;
    if (Deliver(trap.vector, errorCode, trap.error, external, eip, &fault))
      return;
    if (trap.vector == kDoubleFault)
      break;
    bool twice = (Contributory(trap.vector) || trap.vector == 14) &&
                 (Contributory(fault.vector) ||
                  (trap.vector == 14 && fault.vector == 14));
    trap = twice ? Trap{kDoubleFault, 0} : fault;
    errorCode = HasErrorCode(trap.vector);
    external = true;
  }
  std::string what = event == Event::Software
                         ? "INT " + Hex(vector, 2) + "h"
                         : std::string(ExceptionName(vector));
  Reset(what, linear,
        why.empty() && event == Event::Nmi
            ? "the client's IDT has no valid gate for vector 2"
            : why);
}

// One delivery through the gate for vector; false with the fault it
// raised instead. True also when the run stopped (a task gate).
bool VcpiServer::Deliver(uint32_t vector, bool errorCode, uint32_t error,
                         bool external, uint32_t eip, Trap *fault) {
  uc_x86_mmr idtr{};
  uc_reg_read(engine_.Unicorn(), UC_X86_REG_IDTR, &idtr);
  Table idt{uint32_t(idtr.base), uint16_t(idtr.limit)};
  Table gdt = LoadedGdt(engine_.Unicorn());
  uint32_t ext = external ? 1 : 0;
  *fault = Trap{13, vector * 8 + 2 + ext};
  if (vector * 8 + 7 > idt.limit || !Inside(idt.base + vector * 8, 8))
    return false;
  const uint8_t *gate = engine_.Memory() + idt.base + vector * 8;
  unsigned type = gate[5] & 0x1F;
  if (type == 5) {
    engine_.Stop(Outcome::Unsupported, "a task gate for vector " +
                                           Hex(vector, 2) + "h at " +
                                           engine_.Where(engine_.Current()) +
                                           ": task switches are not modelled");
    return true;
  }
  if (type != 6 && type != 7 && type != 0xE && type != 0xF)
    return false;
  if (!(gate[5] & 0x80)) {
    fault->vector = 11;
    return false;
  }
  uint16_t selector = uint16_t(gate[2] | gate[3] << 8);
  *fault = Trap{13, (selector & ~3u) + ext};
  Descriptor code;
  if (!(selector & ~3u) || !Inside(gdt.base, gdt.limit + 1u) ||
      !Lookup(engine_.Memory(), gdt, selector, "", &code).empty() ||
      !code.Code() || code.Dpl() != 0)
    return false;
  if (!code.Present()) {
    fault->vector = 11;
    return false;
  }
  bool big = type & 8; // a 32-bit gate
  uint32_t offset = uint32_t(gate[0] | gate[1] << 8);
  if (big)
    offset |= uint32_t(gate[6]) << 16 | uint32_t(gate[7]) << 24;
  *fault = Trap{13, 0};
  if (offset > code.limit)
    return false;

  // The frame holds [error code,] EIP, CS and EFLAGS, as words or dwords by
  // the gate's size.
  uint16_t ss = uint16_t(engine_.Reg(UC_X86_REG_SS));
  uint32_t esp = engine_.Reg(UC_X86_REG_ESP);
  Descriptor stack;
  *fault = Trap{12, 0};
  if (!Lookup(engine_.Memory(), gdt, ss, "", &stack).empty())
    return false;
  uint32_t unit = big ? 4 : 2, size = unit * (errorCode ? 4 : 3);
  uint64_t top = stack.Big() ? esp : (esp & 0xFFFF ? esp & 0xFFFF : 0x10000);
  bool expandDown = (stack.access & 0x0C) == 0x04;
  if (top < size || (!expandDown && top - 1 > stack.limit))
    return false;
  uint32_t at = stack.base + uint32_t(top - size);
  *fault = Trap{14, 2}; // a write to a page that is not there
  if (at > engine_.layout().mapped || size > engine_.layout().mapped - at)
    return false;
  const uint32_t values[4] = {error, eip, engine_.Reg(UC_X86_REG_CS),
                              engine_.Reg(UC_X86_REG_EFLAGS)};
  uint8_t bytes[16];
  uint32_t n = 0;
  for (int i = errorCode ? 0 : 1; i < 4; ++i, n += unit)
    memcpy(bytes + n, &values[i], unit);
  uc_mem_write(engine_.Unicorn(), at, bytes, n);
  engine_.SetReg(UC_X86_REG_ESP,
                 stack.Big()
                     ? uint32_t(top - size)
                     : (esp & 0xFFFF0000) | uint32_t((top - size) & 0xFFFF));
  uint32_t flags =
      values[3] & ~(kTrapFlag | kNestedTask | kResumeFlag | kVirtual8086);
  if (!(type & 1)) // an interrupt gate, not a trap gate
    flags &= ~kInterruptFlag;
  engine_.SetReg(UC_X86_REG_EFLAGS, flags);
  jump_ = true;
  jumpCs_ = uint16_t(selector & ~3u);
  jumpEip_ = offset;
  uc_emu_stop(engine_.Unicorn());
  return true;
}

// Config::Nmi's NMI arrives before the instruction at linear, which its
// handler's IRET must come back to.
void VcpiServer::Nmi(uint32_t linear) {
  nmi_.sent = true;
  nmi_.server = ServerCode(linear);
  nmi_.cs = uint16_t(engine_.Reg(UC_X86_REG_CS));
  nmi_.eip = linear - CodeBase();
  nmi_.ss = uint16_t(engine_.Reg(UC_X86_REG_SS));
  nmi_.esp = engine_.Reg(UC_X86_REG_ESP);
  engine_.result().NmiTrip = engine_.result().VcpiTrips + 1;
  engine_.result().NmiWhere = At(nmi_.cs, nmi_.eip);
  Raise(2, Event::Nmi, linear, "");
  nmi_.running = !engine_.Stopped();
}

// The first instruction after the NMI handler's IRET, at linear: true when
// it is where the NMI came in, on the same stack.
bool VcpiServer::NmiReturned(uint32_t linear) {
  nmi_.running = nmi_.returning = false;
  uint16_t cs = uint16_t(engine_.Reg(UC_X86_REG_CS)),
           ss = uint16_t(engine_.Reg(UC_X86_REG_SS));
  uint32_t eip = linear - CodeBase(), esp = engine_.Reg(UC_X86_REG_ESP);
  std::string back = "the NMI handler returned to " + At(cs, eip);
  if (cs == nmi_.cs && eip == nmi_.eip) {
    if (ss == nmi_.ss && esp == nmi_.esp)
      return true;
    Fault(back + " with SS:ESP " + At(ss, esp) + ", not " +
          At(nmi_.ss, nmi_.esp) +
          ": its IRET must take exactly the frame the NMI pushed");
    return false;
  }
  std::string why = back + ", not to " + (nmi_.server ? "the server's " : "") +
                    At(nmi_.cs, nmi_.eip);
  if (cs == nmi_.cs && eip == (nmi_.eip & 0xFFFF) && nmi_.eip > 0xFFFF)
    why += ": a 16-bit gate cuts the server's 32-bit EIP (use a 32-bit "
           "interrupt gate, 8Eh, and IRETD)";
  Fault(why);
  return false;
}

// The base of the code segment in CS, by the loaded GDT.
uint32_t VcpiServer::CodeBase() const {
  Descriptor code;
  return LoadedSegment(engine_, UC_X86_REG_CS, &code) ? code.base : 0;
}

std::string VcpiServer::At(uint16_t selector, uint32_t offset) const {
  return Hex(selector, 4) + ":" + Hex(offset, 8);
}

// A triple fault in protected mode: the processor shuts down, and the
// board resets the machine.
void VcpiServer::Reset(const std::string &what, uint32_t linear,
                       const std::string &why) {
  std::string cause = why.empty() ? ResetCause(linear) : why;
  Fault("the machine reset: " + what + " in protected mode at " +
        engine_.Where(linear) + (cause.empty() ? "" : ": " + cause));
}

} // namespace detail
} // namespace k6emu
