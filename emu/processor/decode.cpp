// The instructions' bytes as the processor part reads them: prefixes, the
// registers a ModR/M byte names, and the linear address of a memory
// operand in real and virtual-8086 mode.
#include "emu/processor/processor.h"

namespace k6emu {
namespace detail {

// The order is the 3-bit register number of x86 encodings, so a ModR/M field indexes the table
// directly: 4 is SP and 5 is BP. kReg32 keeps the same order.
const int kReg16[8] = {UC_X86_REG_AX, UC_X86_REG_CX, UC_X86_REG_DX,
                       UC_X86_REG_BX, UC_X86_REG_SP, UC_X86_REG_BP,
                       UC_X86_REG_SI, UC_X86_REG_DI};
const int kReg32[8] = {UC_X86_REG_EAX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                       UC_X86_REG_EBX, UC_X86_REG_ESP, UC_X86_REG_EBP,
                       UC_X86_REG_ESI, UC_X86_REG_EDI};

bool IsPrefix(uint8_t byte) {
  switch (byte) {
  case 0x26:
  case 0x2E:
  case 0x36:
  case 0x3E:
  case 0x64:
  case 0x65:
  case 0x66:
  case 0x67:
  case 0xF0:
  case 0xF2:
  case 0xF3:
    return true;
  default:
    return false;
  }
}

namespace {

// The segment override prefixes, and the registers they name, in the
// order of Decoded::segment.
const uint8_t kSegmentPrefix[6] = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65};
// Must stay parallel to kSegmentPrefix and the enum below, since one index serves all three.
const int kSegReg[6] = {UC_X86_REG_ES, UC_X86_REG_CS, UC_X86_REG_SS,
                        UC_X86_REG_DS, UC_X86_REG_FS, UC_X86_REG_GS};
enum { kEs, kCs, kSs, kDs, kFs, kGs };

} // namespace

// Marks the first bytes that Processor::Inspect has a case for, and the prefixes, because the
// opcode behind a prefix is known only after decoding.
InspectTable::InspectTable() {
  for (int byte = 0; byte < 256; ++byte)
    at[byte] = IsPrefix(uint8_t(byte));
  at[0x0F] = at[0x9D] = at[0xCF] = at[0xF4] = at[0xFA] = at[0xFB] = true;
}
const InspectTable kInspect;

// Only the prefixes the rules need are kept; the last segment override
// counts, as on the processor.
void DecodePrefixes(const uint8_t *code, Decoded *decoded) {
  // Stopping at 14 leaves room for one opcode byte within the processor's 15-byte instruction
  // limit.
  while (decoded->length < 14 && IsPrefix(code[decoded->length])) {
    switch (code[decoded->length]) {
    case 0x66:
      decoded->op32 = true;
      break;
    case 0x67:
      decoded->addr32 = true;
      break;
    case 0xF2:
    case 0xF3:
      decoded->rep = true;
      break;
    default:
      for (int i = 0; i < 6; ++i)
        if (code[decoded->length] == kSegmentPrefix[i])
          decoded->segment = i;
    }
    ++decoded->length;
  }
}

// Expects the memory form of ModR/M (mod other than 3); Inspect handles SMSW to a register itself.
// A result of UINT32_MAX means the operand lies outside memory, which ApplyPending checks before
// it writes.
uint32_t Processor::EffectiveAddress(const uint8_t *modrm,
                                     const Decoded &decoded) const {
  unsigned mod = modrm[0] >> 6, rm = modrm[0] & 7;
  const uint8_t *disp = modrm + 1;
  uint32_t offset = 0;
  int segment = kDs;
  // Sign-extended, so 0xFE becomes 0xFFFFFFFE and adding it subtracts 2.
  auto disp8 = [](const uint8_t *p) { return uint32_t(int32_t(int8_t(p[0]))); };
  auto disp16 = [](const uint8_t *p) { return uint32_t(p[0] | p[1] << 8); };
  auto disp32 = [](const uint8_t *p) {
    return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
  };
  if (!decoded.addr32) {
    // Entries index kReg16, with -1 for no register: rm 2 gives 5 and 6, BP + SI.
    static const int kBase[8] = {3, 3, 5, 5, -1, -1, 5, 3};  // BX, BP
    static const int kIndex[8] = {6, 7, 6, 7, 6, 7, -1, -1}; // SI, DI
    // This encoding replaces plain BP with a bare 16-bit address, so the segment stays DS.
    if (mod == 0 && rm == 6) {
      offset = disp16(disp);
    } else {
      if (kBase[rm] >= 0)
        offset += engine_.Reg(kReg16[kBase[rm]]);
      if (kIndex[rm] >= 0)
        offset += engine_.Reg(kReg16[kIndex[rm]]);
      if (kBase[rm] == 5)
        segment = kSs;
      if (mod == 1)
        offset += disp8(disp);
      else if (mod == 2)
        offset += disp16(disp);
    }
    // Offsets wrap within 64 KiB: BX = 0xFFFF plus SI = 2 gives 1.
    offset &= 0xFFFF;
  } else {
    int base = int(rm);
    if (rm == 4) {
      // The SIB byte precedes any displacement, so disp must move past it.
      uint8_t sib = *disp++;
      base = sib & 7;
      unsigned index = (sib >> 3) & 7;
      if (index != 4)
        offset += engine_.Reg(kReg32[index]) << (sib >> 6);
    }
    // Holds for a base from ModR/M or SIB: EBP gives way to a 32-bit displacement, and DS remains
    // the default.
    if (mod == 0 && base == 5) {
      offset += disp32(disp);
    } else {
      offset += engine_.Reg(kReg32[base]);
      if (base == 4 || base == 5)
        segment = kSs;
      if (mod == 1)
        offset += disp8(disp);
      else if (mod == 2)
        offset += disp32(disp);
    }
  }
  if (decoded.segment >= 0)
    segment = decoded.segment;
  // Summed in 64 bits so that a large 32-bit offset can't wrap back into memory.
  uint64_t linear =
      (uint64_t(engine_.Reg(kSegReg[segment]) & 0xFFFF) << 4) + offset;
  // The byte after the address must also fit, so memory's last byte is refused.
  return linear + 1 < kMemorySize ? uint32_t(linear) : UINT32_MAX;
}

} // namespace detail
} // namespace k6emu
