// The VCPI server's checks: what a real server or processor would trip
// over in a client's tables at DE0Ch and in its far call back, each named.
#include "emu/vcpi/vcpi.h"

#include "emu/vcpi/vcpi_tables.h"

namespace k6emu {
namespace detail {

// Interrupts off, the structure, the client's page tables (read through
// its CR3 and directory entry, which are physical addresses, as the server
// reads them after loading it), then its tables.
std::string VcpiServer::CheckSwitch(uint32_t structure) {
  if (engine_.Reg(UC_X86_REG_EFLAGS) & kInterruptFlag)
    return "interrupts on: the first one in protected mode resets the "
           "machine (CLI before DE0Ch)";
  if (slotsAt_ == UINT32_MAX)
    return "no DE01h before it: the client has neither the server's "
           "descriptors nor its page table";
  if (!Inside(structure, kStructureBytes))
    return "the structure at ESI 0x" + Hex(structure, 8) +
           " is not in the first megabyte";
  uint32_t cr3 = Dword(engine_.Memory() + structure + kFieldCr3);
  if (cr3 & 0xFFF)
    return "CR3 0x" + Hex(cr3, 8) + " is not page aligned";
  std::string why;
  const uint8_t *directory = PhysicalPage(cr3, "CR3 0x" + Hex(cr3, 8), &why);
  if (!directory)
    return why;
  uint32_t entry0 = Dword(directory);
  if (!(entry0 & 1))
    return "page-directory entry 0 is not present";
  // Junk left in the rest maps linear memory at random, as DOS hands
  // memory over uncleared.
  why = CheckCleared(directory, 1, "page-directory entry",
                     "the directory was not cleared");
  if (!why.empty())
    return why;
  const uint8_t *table =
      PhysicalPage(entry0 & ~0xFFFu,
                   "page-directory entry 0 (0x" + Hex(entry0, 8) + ")", &why);
  if (!table)
    return why;
  for (uint32_t i = 0; i < kPageEntries; ++i) {
    uint32_t entry = Dword(table + i * 4);
    uint32_t want = engine_.layout().Physical(i << 12) | kPresentWritableUser;
    if ((entry & ~kAccessedDirty) != want)
      return "page-table entry " + Hex(i, 3) + "h is 0x" + Hex(entry, 8) +
             ", not DE01h's 0x" + Hex(want, 8) +
             ": the server's mapping must stay";
  }
  why = CheckCleared(table, kPageEntries, "page-table entry",
                     "the table was not cleared before DE01h");
  return why.empty() ? CheckTables(structure) : why;
}

// The entries of a page from first on are not present.
std::string VcpiServer::CheckCleared(const uint8_t *page, uint32_t first,
                                     const char *what, const char *cause) {
  for (uint32_t i = first; i < 1024; ++i) {
    uint32_t entry = Dword(page + i * 4);
    if (entry & 1)
      return std::string(what) + " " + Hex(i, 3) + "h is 0x" + Hex(entry, 8) +
             ", present: " + cause;
  }
  return "";
}

// The GDT and IDT must keep the server's slots unchanged, hold CS, LDTR and TR
// as LJMP, LLDT and LTR take them, and have a gate for the NMI, or the switch
// resets a real machine.
std::string VcpiServer::CheckTables(uint32_t structure) {
  const uint8_t *fields = engine_.Memory() + structure;
  uint32_t gdtrAt = Dword(fields + kFieldGdtr);
  uint32_t idtrAt = Dword(fields + kFieldIdtr);
  if (!Inside(gdtrAt, 6) || !Inside(idtrAt, 6))
    return "the GDTR or IDTR image is not in the first megabyte";
  Table gdt{Dword(engine_.Memory() + gdtrAt + 2), engine_.Word(gdtrAt)};
  Table idt{Dword(engine_.Memory() + idtrAt + 2), engine_.Word(idtrAt)};
  if (!Inside(gdt.base, gdt.limit + 1u) || !Inside(idt.base, idt.limit + 1u))
    return "the GDT or IDT is not in the first megabyte";
  uint32_t offset = slotsAt_ - gdt.base;
  if (slotsAt_ < gdt.base + 8 || offset % 8 || offset + 23 > gdt.limit)
    return "the server's descriptors (DE01h's DS:SI, linear 0x" +
           Hex(slotsAt_, 8) + ") are not three slots of the GDT";
  for (unsigned i = 0; i < sizeof kServerSlots; ++i) {
    uint8_t ignored = i % 8 == 5 ? 1 : 0; // the accessed bit
    if ((engine_.Memory()[slotsAt_ + i] ^ kServerSlots[i]) & ~ignored)
      return "the server's descriptors at GDT offset " + Hex(offset, 2) +
             "h were changed";
  }
  serverCode_ = uint16_t(offset);

  uint16_t cs = engine_.Word(structure + kFieldCs);
  uint32_t eip = Dword(fields + kFieldEip);
  Descriptor code, ldt, tss, handler;
  std::string why = Lookup(engine_.Memory(), gdt, cs, "CS", &code);
  if (!why.empty())
    return why;
  if (cs & 3)
    return "CS " + Hex(cs, 4) + "h has RPL " + std::to_string(cs & 3) +
           ", not 0";
  if (!code.Present() || !code.Code() || code.Dpl() != 0)
    return "CS " + Hex(cs, 4) + "h is not a present code segment of DPL 0 " +
           "(access byte " + Hex(code.access, 2) + "h)";
  if (eip > code.limit)
    return "EIP 0x" + Hex(eip, 8) + " is beyond CS's limit";
  uint16_t ldtr = engine_.Word(structure + kFieldLdtr);
  if (ldtr) {
    why = Lookup(engine_.Memory(), gdt, ldtr, "LDTR", &ldt);
    if (!why.empty())
      return why;
    if ((ldt.access & 0x9F) != 0x82)
      return "LDTR " + Hex(ldtr, 4) + "h is not a present LDT";
  }
  uint16_t tr = engine_.Word(structure + kFieldTr);
  why = Lookup(engine_.Memory(), gdt, tr, "TR", &tss);
  if (!why.empty())
    return why;
  if ((tss.access & 0x9F) == 0x8B)
    return "TR " + Hex(tr, 4) +
           "h is a busy TSS (type Bh), on which LTR faults: write 89h into "
           "its access byte before each DE0Ch";
  if ((tss.access & 0x9F) != 0x89)
    return "TR " + Hex(tr, 4) + "h is not an available 32-bit TSS (access " +
           "byte " + Hex(tss.access, 2) + "h)";

  // An interrupt or trap gate, 16- or 32-bit, to a present code segment.
  const uint8_t *gate = engine_.Memory() + idt.base + 2 * 8;
  if (idt.limit < 3 * 8 - 1 || (gate[5] & 0x96) != 0x86 ||
      !Lookup(engine_.Memory(), gdt, uint16_t(gate[2] | gate[3] << 8), "",
              &handler)
           .empty() ||
      !handler.Present() || !handler.Code())
    return "the IDT has no valid gate for vector 2: one NMI in protected "
           "mode would reset the machine";
  return "";
}

std::string VcpiServer::CheckReturn() {
  Table gdt = LoadedGdt(engine_.Unicorn());
  if (!Inside(gdt.base, gdt.limit + 1u))
    return "the GDT is not in the first megabyte";
  uint16_t ss = uint16_t(engine_.Reg(UC_X86_REG_SS));
  uint16_t ds = uint16_t(engine_.Reg(UC_X86_REG_DS));
  uint32_t esp = engine_.Reg(UC_X86_REG_ESP);
  Descriptor stack, data, caller;
  std::string why = Lookup(engine_.Memory(), gdt, ss, "SS", &stack);
  if (!why.empty())
    return why;
  uint32_t at = stack.base + esp;
  if (!Inside(at, 11 * 4))
    return "SS:ESP " + Hex(ss, 4) + ":" + Hex(esp, 8) + " (linear 0x" +
           Hex(at, 8) + ") is not a frame in the first megabyte";
  uint32_t words[11]; // the return address, then the frame
  memcpy(words, engine_.Memory() + at, sizeof words);

  // A 32-bit far call pushed the caller's CS and EIP as dwords.
  bool prefix66;
  if (!FarCall(engine_.Memory() + engine_.Current(), &prefix66) ||
      !Lookup(engine_.Memory(), gdt, uint16_t(words[1]), "", &caller).empty() ||
      caller.Big() == prefix66)
    return "reached by the instruction at linear 0x" +
           Hex(engine_.Current(), 8) +
           ", not by a 32-bit far call (66h prefix in 16-bit code)";
  uint16_t cs = uint16_t(engine_.Reg(UC_X86_REG_CS));
  if (cs != serverCode_)
    return "through selector " + Hex(cs, 4) + "h, not the server's " +
           Hex(serverCode_, 4) + "h";
  uint16_t ax = uint16_t(engine_.Reg(UC_X86_REG_AX));
  if (ax != 0xDE0C)
    return "AX=" + Hex(ax, 4) + "h, not DE0Ch";
  why = Lookup(engine_.Memory(), gdt, ds, "DS", &data);
  if (!why.empty())
    return why;
  if (!data.Flat())
    return "DS " + Hex(ds, 4) +
           "h is not flat (base 0, 4 GB): the server reads its own "
           "variables through it";
  static const char *const kNames[9] = {"EIP", "CS", nullptr, "ESP", "SS",
                                        "ES",  "DS", "FS",    "GS"};
  for (unsigned i = 0; i < 9; ++i)
    if (kNames[i] && words[2 + i] > 0xFFFF)
      return std::string("the frame's ") + kNames[i] + " 0x" +
             Hex(words[2 + i], 8) + " is not a virtual-8086 value";
  memcpy(frame_, words + 2, sizeof frame_);
  return "";
}

// What a fault at linear most likely was: a far call back without the
// 66h prefix reads a 16:16 pointer whose selector is the offset's high word.
std::string VcpiServer::ResetCause(uint32_t linear) const {
  Descriptor code;
  bool prefix66;
  if (linear < engine_.layout().mapped &&
      FarCall(engine_.Memory() + linear, &prefix66) &&
      LoadedSegment(engine_, UC_X86_REG_CS, &code) && code.Big() == prefix66)
    return "a 16-bit far call, where the way back needs a 32-bit one";
  return "";
}

// Names an address as CS:offset by the client's GDT, or as a linear address
// while CS is not one of its selectors (in the stub).
std::string VcpiServer::Where(uint32_t linear) const {
  uint16_t cs = uint16_t(engine_.Reg(UC_X86_REG_CS));
  Descriptor code;
  if (!LoadedSegment(engine_, UC_X86_REG_CS, &code))
    return "linear " + Hex(linear, 8);
  uint32_t offset = linear - code.base;
  return Hex(cs, 4) + ":" + Hex(offset, offset > 0xFFFF ? 8 : 4);
}

// The 4 KiB page at a physical address as the server reads a client's
// directory or table there, or null with why not: "<what> is ...".
const uint8_t *VcpiServer::PhysicalPage(uint32_t physical,
                                        const std::string &what,
                                        std::string *why) const {
  uint32_t umbBytes = engine_.layout().umbStart
                          ? (kUmbTop << 4) - engine_.layout().umbStart
                          : 0;
  if (physical - kUmbPhysical < umbBytes)
    return engine_.Memory() + engine_.layout().umbStart +
           (physical - kUmbPhysical);
  if (engine_.layout().InUmb(physical)) {
    *why = what + " is a linear address in the upper memory block (" +
           Hex(engine_.layout().umbStart, 5) + "h-" +
           Hex((kUmbTop << 4) - 1, 5) +
           "h): physically there is no memory there (DE06h gives its "
           "physical address, 0x" +
           Hex(engine_.layout().Physical(physical), 8) + ")";
    return nullptr;
  }
  if (!Inside(physical, 0x1000)) {
    *why = what + " is not in the first megabyte";
    return nullptr;
  }
  return engine_.Memory() + physical;
}

} // namespace detail
} // namespace k6emu
