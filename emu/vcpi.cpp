// The memory manager under which DOS runs in virtual-8086 mode: INT 2Fh
// AX=1600h (a Windows DOS box or not), its EMS driver's INT 67h and, with
// Config::Vcpi, a VCPI server. DE0Ch switches the client to protected mode
// at level 0 for real, run by unicorn, and its far call back returns to
// virtual-8086 mode, which on this machine is real mode again. The server
// checks what a real server or processor would trip over: each broken rule
// ends the run as a ServerFault that names it.
#include "emu/vcpi_tables.h"

#include <string.h>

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

// The ROM stub at F000:0800 that enters protected mode with the client's
// state, as a server does; its operands at F000:0880.
constexpr uint16_t kStubOffset = 0x0800, kStubData = 0x0880;
const uint8_t kSwitchStub[] = {
    0x2E, 0x66, 0xA1, 0x80, 0x08,             // mov eax, cs:[0880]
    0x0F, 0x22, 0xD8,                         // mov cr3, eax
    0x2E, 0x66, 0x0F, 0x01, 0x16, 0x84, 0x08, // lgdt cs:[0884]
    0x2E, 0x66, 0x0F, 0x01, 0x1E, 0x8A, 0x08, // lidt cs:[088A]
    0x2E, 0x66, 0xA1, 0x90, 0x08,             // mov eax, cs:[0890]
    0x0F, 0x22, 0xC0,                         // mov cr0, eax
    0x2E, 0x0F, 0x00, 0x16, 0x94, 0x08,       // lldt cs:[0894]
    0x2E, 0x0F, 0x00, 0x1E, 0x96, 0x08,       // ltr cs:[0896]
    0x2E, 0x66, 0x0F, 0xB2, 0x26, 0x98, 0x08, // lss esp, cs:[0898]
    0x2E, 0x8E, 0x1E, 0x9E, 0x08,             // mov ds, cs:[089E]
    0x2E, 0x8E, 0x06, 0x9E, 0x08,             // mov es, cs:[089E]
    0x2E, 0x8E, 0x26, 0x9E, 0x08,             // mov fs, cs:[089E]
    0x2E, 0x8E, 0x2E, 0x9E, 0x08,             // mov gs, cs:[089E]
    0x2E, 0x66, 0xFF, 0x2E, 0xA0, 0x08,       // jmp far cs:[08A0]
};
enum StubOperand {
  kCr3 = 0x00,
  kGdtr = 0x04,
  kIdtr = 0x0A,
  kCr0 = 0x10,
  kLdtr = 0x14,
  kTr = 0x16,
  kStack = 0x18, // ESP, SS; then a zero word for DS, ES, FS and GS
  kEntry = 0x20, // EIP, CS
  kOperandBytes = 0x26,
};

} // namespace

// INT 2Fh AX=1600h, Windows's enhanced-mode check: AL=00h under a memory
// manager; Windows 98's 4.10 in a DOS box.
void Machine::Multiplex() {
  SetReg(UC_X86_REG_AX, config_.Windows ? 0x0A04 : 0x1600);
}

// INT 67h AX=DExxh, the VCPI functions of the EMS driver.
void Machine::Ems() {
  uint16_t ax = uint16_t(Reg(UC_X86_REG_AX));
  if (config_.Windows) {
    ServerFault("asked a Windows DOS box for VCPI (INT 67h AX=" + Hex(ax, 4) +
                "h at " + Where(last_) +
                "): it offers DPMI only, and Windows 3.0 objects violently");
    return;
  }
  if (!config_.Vcpi) {
    SetReg(UC_X86_REG_AH, kNotSupported);
    return;
  }
  switch (ax & 0xFF) {
  case 0x00:
    SetReg(UC_X86_REG_AX, 0);
    SetReg(UC_X86_REG_BX, kVersion);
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
  Stop(Outcome::Unsupported, "INT 67h AX=" + Hex(ax, 4) +
                                 "h (VCPI) not supported, at " + Where(last_));
}

// DE01h: the page table for the first megabyte and the server's page,
// identity-mapped but for an upper memory block's pages, which carry their
// physical addresses; the three descriptors and the entry's offset. A buffer
// that is not a page would make the client's directory entry point
// elsewhere, so the server refuses it by name.
void Machine::GetInterface() {
  if (config_.VcpiFail == VcpiFailure::De01) {
    SetReg(UC_X86_REG_AH, kRefused);
    return;
  }
  uint16_t es = uint16_t(Reg(UC_X86_REG_ES)), di = uint16_t(Reg(UC_X86_REG_DI));
  uint32_t table = Linear(es, di);
  if ((table & 0xFFF) || !Inside(table, 0x1000)) {
    ServerFault("DE01h at " + Where(last_) + ": the page-table buffer ES:DI " +
                Hex(es, 4) + ":" + Hex(di, 4) +
                " is not a 4 KiB-aligned page in the first megabyte");
    return;
  }
  for (uint32_t i = 0; i < kPageEntries; ++i) {
    uint32_t entry = Physical(i << 12) | kPresentWritableUser;
    PutBytes(table + i * 4, &entry, 4);
  }
  slotsAt_ = Linear(uint16_t(Reg(UC_X86_REG_DS)), uint16_t(Reg(UC_X86_REG_SI)));
  PutBytes(slotsAt_, kServerSlots, sizeof kServerSlots);
  SetReg(UC_X86_REG_DI, uint16_t(di + kPageEntries * 4));
  SetReg(UC_X86_REG_EBX, kServerEntry);
  SetReg(UC_X86_REG_AH, 0);
}

// DE06h: a page's physical address, its linear one but in an upper
// memory block.
void Machine::PhysicalAddress() {
  uint32_t page = Reg(UC_X86_REG_CX);
  if (page >= 0x100) {
    SetReg(UC_X86_REG_AH, kBadPage);
    return;
  }
  SetReg(UC_X86_REG_EDX, Physical(page << 12));
  SetReg(UC_X86_REG_AH, 0);
}

// DE0Ch from virtual-8086 mode: checks the client's tables, then stops the
// engine; Resume runs the stub that loads them.
void Machine::SwitchIn() {
  if (config_.VcpiFail == VcpiFailure::De0c) {
    SetReg(UC_X86_REG_AH, kRefused);
    return;
  }
  uint32_t structure = Reg(UC_X86_REG_ESI);
  std::string why = CheckSwitch(structure);
  if (!why.empty()) {
    ServerFault("DE0Ch at " + Where(last_) + ": " + why);
    return;
  }
  const uint8_t *fields = mem_ + structure;
  uint8_t operands[kOperandBytes] = {};
  memcpy(operands + kCr3, fields + kFieldCr3, 4);
  memcpy(operands + kGdtr, mem_ + Dword(fields + kFieldGdtr), 6);
  memcpy(operands + kIdtr, mem_ + Dword(fields + kFieldIdtr), 6);
  uint32_t cr0 = Reg(UC_X86_REG_CR0) | kPaging | kProtectionEnable;
  memcpy(operands + kCr0, &cr0, 4);
  memcpy(operands + kLdtr, fields + kFieldLdtr, 2);
  memcpy(operands + kTr, fields + kFieldTr, 2);
  uint32_t esp = kServerStack;
  uint16_t ss = uint16_t(serverCode_ + 8);
  memcpy(operands + kStack, &esp, 4);
  memcpy(operands + kStack + 4, &ss, 2);
  memcpy(operands + kEntry, fields + kFieldEip, 6); // and CS
  PutBytes(kStubLinear + kStubOffset, kSwitchStub, sizeof kSwitchStub);
  PutBytes(kStubLinear + kStubData, operands, sizeof operands);
  if (!v86State_)
    uc_context_alloc(uc_, &v86State_);
  uc_context_save(uc_, v86State_);
  switch_ = Switch::In;
  uc_emu_stop(uc_);
}

// The code hook's part in protected mode (and in the stub): false for an
// instruction that is not the client's to count and inspect.
bool Machine::ProtectedStep(uint32_t address) {
  if (switch_ == Switch::Entering) {
    if (address - (kStubLinear + kStubOffset) < sizeof kSwitchStub)
      return false; // the server's own
    switch_ = Switch::None;
  }
  if (Reg(UC_X86_REG_EFLAGS) & kInterruptFlag) {
    ServerFault("interrupts on in protected mode, after the instruction at " +
                Where(last_) + ": the first one resets the machine");
    return false;
  }
  if (address == kServerEntry) {
    ServerEntry();
    return false;
  }
  return true;
}

// The far call back: checks it and the frame, then stops the engine;
// Resume goes back to virtual-8086 mode.
void Machine::ServerEntry() {
  std::string why = CheckReturn();
  if (!why.empty()) {
    ServerFault("the far call back to the server: " + why);
    return;
  }
  switch_ = Switch::Out;
  uc_emu_stop(uc_);
}

// Between two uc_emu_start calls: carries out the pending switch and
// returns where the engine goes on.
uint32_t Machine::Resume() {
  if (switch_ == Switch::In) {
    switch_ = Switch::Entering;
    SetReg(UC_X86_REG_CS, kStubSegment);
    SetReg(UC_X86_REG_EFLAGS, kSwitchFlags);
    SetReg(UC_X86_REG_EAX, kDestroyed);
    SetReg(UC_X86_REG_ESI, kDestroyed);
    return kStubLinear + kStubOffset;
  }
  // Out: virtual-8086 mode as it was at DE0Ch, with the registers the
  // server keeps, the client's CR0 but for PE and PG, and the frame's
  // segments and stack.
  switch_ = Switch::None;
  static const int kKept[6] = {UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                               UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP};
  uint32_t kept[6];
  for (int i = 0; i < 6; ++i)
    kept[i] = Reg(kKept[i]);
  uint32_t cr0 = Reg(UC_X86_REG_CR0) & ~(kPaging | kProtectionEnable);
  uc_context_restore(uc_, v86State_);
  for (int i = 0; i < 6; ++i)
    SetReg(kKept[i], kept[i]);
  SetReg(UC_X86_REG_CR0, cr0);
  SetReg(UC_X86_REG_EAX, kDestroyed);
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
      SetReg(kFrameRegs[i], frame_[i]);
  ++result_.VcpiTrips;
  return Linear(uint16_t(frame_[1]), uint16_t(frame_[0]));
}

} // namespace detail
} // namespace k6emu
