// The memory manager under which DOS runs in virtual-8086 mode: INT 2Fh
// AX=1600h (a Windows DOS box or not), its EMS driver's INT 67h and, with
// Config::Vcpi, a VCPI server. DE0Ch switches the client to protected mode
// at level 0 for real, run by unicorn, and its far call back returns to
// virtual-8086 mode, which on this machine is real mode again. The server
// checks what a real server or processor would trip over: each broken rule
// ends the run as a ServerFault that names it.
#include "emu/vcpi/vcpi.h"

#include "emu/vcpi/vcpi_tables.h"

#include <string.h>

#include <initializer_list>

namespace k6emu {
namespace detail {

namespace {

constexpr uint32_t kServerStack = kServerPage + 0x1000;
constexpr uint32_t kDestroyed = 0x3C5AA5C3; // EAX, ESI after the switch
constexpr uint32_t kSwitchFlags = 0x3002;   // IOPL 3, IF 0, as JEMMEX
constexpr uint8_t kRefused = 0x80;          // Config::VcpiFail
constexpr uint8_t kNotSupported = 0x84;
constexpr uint8_t kBadPage = 0x8B;
constexpr uint16_t kVersion = 0x0100;

// The way in starts at the ROM stub at F000:0800, in real mode where a
// real server would already be at level 0: it loads the client's CR3 and
// GDTR, sets CR0.PE and PG and jumps to the server's 32-bit code in its
// page, which loads the client's IDTR, LDTR and TR and jumps to the
// client. The operands are at F000:0880.
constexpr uint16_t kStubOffset = 0x0800, kStubData = 0x0880;
constexpr uint32_t kOperands = kStubLinear + kStubData;
const uint8_t kSwitchStub[] = {
    0x2E, 0x66, 0xA1, 0x80, 0x08,             // mov eax, cs:[0880]
    0x0F, 0x22, 0xD8,                         // mov cr3, eax
    0x2E, 0x66, 0x0F, 0x01, 0x16, 0x84, 0x08, // lgdt cs:[0884]
    0x2E, 0x66, 0xA1, 0x90, 0x08,             // mov eax, cs:[0890]
    0x0F, 0x22, 0xC0,                         // mov cr0, eax
    0x2E, 0x66, 0xFF, 0x2E, 0xA6, 0x08,       // jmp far cs:[08A6]
};
enum StubOperand {
  kCr3 = 0x00,
  kGdtr = 0x04,
  kIdtr = 0x0A,
  kCr0 = 0x10,
  kLdtr = 0x14,
  kTr = 0x16,
  kStack = 0x18, // ESP, SS; then a zero word for DS, ES, FS and GS
  kZero = 0x1E,
  kEntry = 0x20,  // EIP, CS: the client's
  kServer = 0x26, // EIP, CS: the server's 32-bit code
  kOperandBytes = 0x2C,
};

// The server's 32-bit code, at EIPs above 64 KiB as JEMMEX's: the way in
// at kServerIn, whose instruction after LIDT is where Config::Nmi's
// ServerIn arrives, and the way back at the entry, which reads a variable
// through the client's flat DS; the code hook switches back at the LIDT of
// its own IDT, kServerLeave, before it runs.
constexpr uint32_t kServerIn = kServerPage + 0x100;
constexpr uint32_t kServerInNmi = kServerIn + 16;
constexpr uint32_t kServerLeave = kServerEntry + 5;
constexpr uint32_t kServerVariable = kServerPage + 0x700;
constexpr uint32_t kServerIdtr = kServerPage + 0x708;

// Emits a CS-relative instruction with a 32-bit absolute operand address,
// since the server's code reads its operands from the ROM stub's data.
void Emit(std::vector<uint8_t> *code, std::initializer_list<uint8_t> op,
          uint32_t address) {
  code->insert(code->end(), op);
  for (int i = 0; i < 4; ++i)
    code->push_back(uint8_t(address >> (8 * i)));
}

// The trampoline by which the engine goes on at any CS:EIP in protected
// mode: a far JMP in the memory manager's resident code, below 64 KiB.
constexpr uint32_t kTrampoline = (uint32_t(kEmmSegment) << 4) + 0x0100;
constexpr uint32_t kTrampolineBytes = 7;

} // namespace

// The state saved at DE0Ch is the engine's to free.
VcpiServer::~VcpiServer() {
  if (v86State_)
    uc_context_free(v86State_);
}

// The server's 32-bit code goes into its page for both ways, in and out,
// so that unicorn runs it as real code.
void VcpiServer::PutServerCode() {
  std::vector<uint8_t> in;
  Emit(&in, {0x2E, 0x0F, 0xB2, 0x25}, kOperands + kStack); // lss esp
  Emit(&in, {0x2E, 0x0F, 0x01, 0x1D}, kOperands + kIdtr);  // lidt
  Emit(&in, {0x2E, 0x0F, 0x00, 0x15}, kOperands + kLdtr);  // lldt
  Emit(&in, {0x2E, 0x0F, 0x00, 0x1D}, kOperands + kTr);    // ltr
  for (uint8_t modrm : {0x1D, 0x05, 0x25, 0x2D})           // ds, es, fs, gs
    Emit(&in, {0x2E, 0x8E, modrm}, kOperands + kZero);
  Emit(&in, {0x2E, 0xFF, 0x2D}, kOperands + kEntry); // jmp far
  uc_mem_write(engine_.Unicorn(), kServerIn, in.data(), in.size());
  std::vector<uint8_t> out;
  Emit(&out, {0xA1}, kServerVariable);               // mov eax, ds:[variable]
  Emit(&out, {0x2E, 0x0F, 0x01, 0x1D}, kServerIdtr); // lidt (its own)
  uc_mem_write(engine_.Unicorn(), kServerEntry, out.data(), out.size());
}

// The server's own code is the stub, its page and the trampoline, which the
// client's checks and counts leave out.
bool VcpiServer::ServerCode(uint32_t linear) const {
  return linear - (kStubLinear + kStubOffset) < sizeof kSwitchStub ||
         linear - kServerPage < 0x1000 ||
         linear - kTrampoline < kTrampolineBytes;
}

// INT 2Fh AX=1600h is Windows's enhanced-mode check: it answers AL=00h under a
// memory manager, and Windows 98's 4.10 in a DOS box.
void VcpiServer::Multiplex() {
  engine_.SetReg(UC_X86_REG_AX, config_.Windows ? 0x0A04 : 0x1600);
}

// INT 67h AX=DExxh reaches the VCPI functions of the EMS driver; a
// Windows DOS box and a manager without VCPI refuse them.
void VcpiServer::Ems() {
  uint16_t ax = uint16_t(engine_.Reg(UC_X86_REG_AX));
  if (config_.Windows) {
    Fault("asked a Windows DOS box for VCPI (INT 67h AX=" + Hex(ax, 4) +
          "h at " + engine_.Where(engine_.Current()) +
          "): it offers DPMI only, and Windows 3.0 objects violently");
    return;
  }
  if (!config_.Vcpi) {
    engine_.SetReg(UC_X86_REG_AH, kNotSupported);
    return;
  }
  switch (ax & 0xFF) {
  case 0x00:
    engine_.SetReg(UC_X86_REG_AX, 0);
    engine_.SetReg(UC_X86_REG_BX, kVersion);
    return;
  case 0x01:
    GetInterface();
    return;
  case 0x06:
    PhysicalAddress();
    return;
  case 0x0C:
    SwitchIn();
    return;
  }
  engine_.Stop(Outcome::Unsupported, "INT 67h AX=" + Hex(ax, 4) +
                                         "h (VCPI) not supported, at " +
                                         engine_.Where(engine_.Current()));
}

// DE01h: the page table for the first megabyte and the server's page,
// identity-mapped but for an upper memory block's pages, which carry their
// physical addresses; the three descriptors and the entry's offset. A buffer
// that is not a page would make the client's directory entry point
// elsewhere, so the server refuses it by name.
void VcpiServer::GetInterface() {
  if (config_.VcpiFail == VcpiFailure::De01) {
    engine_.SetReg(UC_X86_REG_AH, kRefused);
    return;
  }
  uint16_t es = uint16_t(engine_.Reg(UC_X86_REG_ES)),
           di = uint16_t(engine_.Reg(UC_X86_REG_DI));
  uint32_t table = Engine::Linear(es, di);
  if ((table & 0xFFF) || !Inside(table, 0x1000)) {
    Fault("DE01h at " + engine_.Where(engine_.Current()) +
          ": the page-table buffer ES:DI " + Hex(es, 4) + ":" + Hex(di, 4) +
          " is not a 4 KiB-aligned page in the first megabyte");
    return;
  }
  for (uint32_t i = 0; i < kPageEntries; ++i) {
    uint32_t entry = engine_.layout().Physical(i << 12) | kPresentWritableUser;
    engine_.PutBytes(table + i * 4, &entry, 4);
  }
  slotsAt_ = Engine::Linear(uint16_t(engine_.Reg(UC_X86_REG_DS)),
                            uint16_t(engine_.Reg(UC_X86_REG_SI)));
  engine_.PutBytes(slotsAt_, kServerSlots, sizeof kServerSlots);
  engine_.SetReg(UC_X86_REG_DI, uint16_t(di + kPageEntries * 4));
  engine_.SetReg(UC_X86_REG_EBX, kServerEntry);
  engine_.SetReg(UC_X86_REG_AH, 0);
}

// DE06h gives a page's physical address, which is its linear one except
// in an upper memory block, whose pages lie above 1 MB.
void VcpiServer::PhysicalAddress() {
  uint32_t page = engine_.Reg(UC_X86_REG_CX);
  if (page >= 0x100) {
    engine_.SetReg(UC_X86_REG_AH, kBadPage);
    return;
  }
  engine_.SetReg(UC_X86_REG_EDX, engine_.layout().Physical(page << 12));
  engine_.SetReg(UC_X86_REG_AH, 0);
}

// DE0Ch from virtual-8086 mode checks the client's tables, then stops the
// engine; Resume runs the stub that loads them, since unicorn enters protected
// mode only by real instructions.
void VcpiServer::SwitchIn() {
  if (config_.VcpiFail == VcpiFailure::De0c) {
    engine_.SetReg(UC_X86_REG_AH, kRefused);
    return;
  }
  uint32_t structure = engine_.Reg(UC_X86_REG_ESI);
  std::string why = CheckSwitch(structure);
  if (!why.empty()) {
    Fault("DE0Ch at " + engine_.Where(engine_.Current()) + ": " + why);
    return;
  }
  const uint8_t *fields = engine_.Memory() + structure;
  uint8_t operands[kOperandBytes] = {};
  memcpy(operands + kCr3, fields + kFieldCr3, 4);
  memcpy(operands + kGdtr, engine_.Memory() + Dword(fields + kFieldGdtr), 6);
  memcpy(operands + kIdtr, engine_.Memory() + Dword(fields + kFieldIdtr), 6);
  uint32_t cr0 = engine_.Reg(UC_X86_REG_CR0) | kPaging | kProtectionEnable;
  memcpy(operands + kCr0, &cr0, 4);
  memcpy(operands + kLdtr, fields + kFieldLdtr, 2);
  memcpy(operands + kTr, fields + kFieldTr, 2);
  uint32_t esp = kServerStack;
  uint16_t ss = uint16_t(serverCode_ + 8);
  memcpy(operands + kStack, &esp, 4);
  memcpy(operands + kStack + 4, &ss, 2);
  memcpy(operands + kEntry, fields + kFieldEip, 6); // and CS
  uint32_t serverIn = kServerIn;
  memcpy(operands + kServer, &serverIn, 4);
  memcpy(operands + kServer + 4, &serverCode_, 2);
  engine_.PutBytes(kStubLinear + kStubOffset, kSwitchStub, sizeof kSwitchStub);
  engine_.PutBytes(kOperands, operands, sizeof operands);
  PutServerCode();
  backChecked_ = false;
  if (!v86State_)
    uc_context_alloc(engine_.Unicorn(), &v86State_);
  uc_context_save(engine_.Unicorn(), v86State_);
  switch_ = Switch::In;
  uc_emu_stop(engine_.Unicorn());
}

// The code hook's part in protected mode (and in the stub) is false for an
// instruction that is not the client's to count and inspect.
bool VcpiServer::Step(uint32_t address) {
  if (nmi_.returning && !NmiReturned(address))
    return false;
  bool server = ServerCode(address);
  if (switch_ == Switch::Entering && !server)
    switch_ = Switch::None; // the client's first instruction
  if (switch_ != Switch::Entering &&
      (engine_.Reg(UC_X86_REG_EFLAGS) & kInterruptFlag)) {
    Fault("interrupts on in protected mode, after the instruction at " +
          engine_.Where(engine_.Current()) +
          ": the first one resets the machine");
    return false;
  }
  if (server) {
    ServerStep(address);
    return false;
  }
  if (config_.Nmi == NmiPoint::Client && !nmi_.sent &&
      clientCount_ + 1 == config_.NmiAt) {
    Nmi(address);
    return false;
  }
  return true;
}

// The server's own instructions: the checks of the far call back at its
// entry, the NMI at a server point, and the switch back to virtual-8086
// mode where it would reload its own IDT.
void VcpiServer::ServerStep(uint32_t address) {
  if (address == kServerEntry && !backChecked_) {
    std::string why = CheckReturn();
    if (!why.empty()) {
      Fault("the far call back to the server: " + why);
      return;
    }
    backChecked_ = true;
  }
  NmiPoint point = address == kServerInNmi   ? NmiPoint::ServerIn
                   : address == kServerEntry ? NmiPoint::ServerOut
                                             : NmiPoint::None;
  if (point != NmiPoint::None && point == config_.Nmi && !nmi_.sent) {
    Nmi(address);
    return;
  }
  if (address == kServerLeave) {
    switch_ = Switch::Out;
    uc_emu_stop(engine_.Unicorn());
  }
}

// The busy bit that LTR set in the client's TSS descriptor, cleared on
// the way back as JEMMEX and DOSBox clear it.
void VcpiServer::MarkTssAvailable() {
  uc_x86_mmr tr{};
  uc_reg_read(engine_.Unicorn(), UC_X86_REG_TR, &tr);
  Table gdt = LoadedGdt(engine_.Unicorn());
  uint32_t at = gdt.base + (tr.selector & ~7u) + 5;
  if ((tr.selector | 7u) > gdt.limit || at >= kMemorySize ||
      (engine_.Memory()[at] & 0x1F) != 0x0B)
    return;
  uint8_t access = uint8_t(engine_.Memory()[at] & ~2);
  engine_.PutBytes(at, &access, 1);
}

// Between two uc_emu_start calls: carries out the pending switch and
// returns where the engine goes on.
uint32_t VcpiServer::Resume() {
  if (jump_) { // protected mode at jumpCs_:jumpEip_, by the trampoline
    jump_ = false;
    uint8_t jump[kTrampolineBytes] = {0xEA};
    memcpy(jump + 1, &jumpEip_, 4);
    memcpy(jump + 5, &jumpCs_, 2);
    engine_.PutBytes(kTrampoline, jump, sizeof jump);
    engine_.SetReg(UC_X86_REG_CS, serverCode_);
    return kTrampoline + serverCode_ * 16u;
  }
  if (switch_ == Switch::In) {
    switch_ = Switch::Entering;
    engine_.SetReg(UC_X86_REG_CS, kStubSegment);
    engine_.SetReg(UC_X86_REG_EFLAGS, kSwitchFlags);
    engine_.SetReg(UC_X86_REG_EAX, kDestroyed);
    engine_.SetReg(UC_X86_REG_ESI, kDestroyed);
    return kStubLinear + kStubOffset;
  }
  // On the way out virtual-8086 mode comes back as it was at DE0Ch, with the
  // registers the server keeps, the client's CR0 but for PE and PG, and the
  // frame's segments and stack.
  switch_ = Switch::None;
  if (!config_.VcpiBusyTss)
    MarkTssAvailable();
  static const int kKept[6] = {UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                               UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP};
  uint32_t kept[6];
  for (int i = 0; i < 6; ++i)
    kept[i] = engine_.Reg(kKept[i]);
  uint32_t cr0 = engine_.Reg(UC_X86_REG_CR0) & ~(kPaging | kProtectionEnable);
  uc_context_restore(engine_.Unicorn(), v86State_);
  for (int i = 0; i < 6; ++i)
    engine_.SetReg(kKept[i], kept[i]);
  engine_.SetReg(UC_X86_REG_CR0, cr0);
  engine_.SetReg(UC_X86_REG_EAX, kDestroyed);
  // The frame's EIP is where the engine starts; its EFLAGS is reserved.
  static const int kFrameRegs[9] = {-1,
                                    UC_X86_REG_CS,
                                    -1,
                                    UC_X86_REG_ESP,
                                    UC_X86_REG_SS,
                                    UC_X86_REG_ES,
                                    UC_X86_REG_DS,
                                    UC_X86_REG_FS,
                                    UC_X86_REG_GS};
  for (int i = 0; i < 9; ++i)
    if (kFrameRegs[i] >= 0)
      engine_.SetReg(kFrameRegs[i], frame_[i]);
  ++engine_.result().VcpiTrips;
  return Engine::Linear(uint16_t(frame_[1]), uint16_t(frame_[0]));
}

} // namespace detail
} // namespace k6emu
