// Page tables and descriptor tables as the VCPI server reads and checks
// them (vcpi.cpp, vcpi_checks.cpp). Internal to k6emu.
#pragma once

#include <string.h>

#include <string>

#include "emu/engine.h"

namespace k6emu {
namespace detail {

constexpr uint32_t kMegabyte = 0x100000;
constexpr uint32_t kPageEntries = (kServerPage >> 12) + 1; // to 110FFFh
constexpr uint32_t kPresentWritableUser = 7;
constexpr uint32_t kAccessedDirty = 0x60; // the processor sets them

// DE01h's three descriptors: 32-bit code and flat data, base 0, 4 GB,
// DPL 0, and one left zero.
inline constexpr uint8_t kServerSlots[24] = {
    0xFF, 0xFF, 0, 0, 0, 0x9A, 0xCF, 0, 0xFF, 0xFF, 0, 0, 0, 0x92, 0xCF, 0};

// The fields of DE0Ch's 22-byte structure sit at these offsets.
enum Field {
  kFieldCr3 = 0x00,
  kFieldGdtr = 0x04,
  kFieldIdtr = 0x08,
  kFieldLdtr = 0x0C,
  kFieldTr = 0x0E,
  kFieldEip = 0x10,
  kFieldCs = 0x14,
  kStructureBytes = 0x16,
};

inline bool Inside(uint32_t at, uint32_t size) {
  return at <= kMegabyte && size <= kMegabyte - at;
}

inline uint32_t Dword(const uint8_t *at) {
  uint32_t value;
  memcpy(&value, at, 4);
  return value;
}

struct Table {
  uint32_t base = 0;
  uint16_t limit = 0;
};

struct Descriptor {
  uint32_t base = 0, limit = 0;  // the limit in bytes
  uint8_t access = 0, flags = 0; // byte 5; the high nibble of byte 6
  bool Present() const { return access & 0x80; }
  unsigned Dpl() const { return (access >> 5) & 3; }
  bool Code() const { return (access & 0x18) == 0x18; }
  bool Flat() const {
    return Present() && (access & 0x18) == 0x10 && base == 0 &&
           limit == 0xFFFFFFFF;
  }
  bool Big() const { return flags & 4; } // D: 32-bit code
};

inline Descriptor Decode(const uint8_t *bytes) {
  Descriptor d;
  d.base = bytes[2] | bytes[3] << 8 | bytes[4] << 16 | uint32_t(bytes[7]) << 24;
  d.limit = bytes[0] | bytes[1] << 8 | (bytes[6] & 0xF) << 16;
  d.access = bytes[5];
  d.flags = bytes[6] >> 4;
  if (d.flags & 8) // G: 4 KiB units
    d.limit = d.limit << 12 | 0xFFF;
  return d;
}

// The GDT descriptor of a selector, or why a processor would not load it.
inline std::string Lookup(const uint8_t *mem, const Table &gdt,
                          uint16_t selector, const std::string &name,
                          Descriptor *out) {
  std::string which = name + " " + Hex(selector, 4) + "h";
  if (selector & 4)
    return which + " points into the LDT";
  if ((selector | 7u) > gdt.limit)
    return "the GDT limit " + Hex(gdt.limit, 4) + "h does not reach " + which;
  *out = Decode(mem + gdt.base + (selector & ~7u));
  return "";
}

// The GDT the processor has loaded.
inline Table LoadedGdt(uc_engine *uc) {
  uc_x86_mmr gdtr{};
  uc_reg_read(uc, UC_X86_REG_GDTR, &gdtr);
  return Table{uint32_t(gdtr.base), uint16_t(gdtr.limit)};
}

// Reads the descriptor that the segment register reg selects in the GDT the
// processor has loaded; false when that GDT lies outside the first megabyte
// or does not reach the selector, and the caller then makes do without it.
inline bool LoadedSegment(const Engine &engine, int reg, Descriptor *out) {
  Table gdt = LoadedGdt(engine.Unicorn());
  return Inside(gdt.base, gdt.limit + 1u) &&
         Lookup(engine.Memory(), gdt, uint16_t(engine.Reg(reg)), "", out)
             .empty();
}

// Tells whether code holds a far call (CALL ptr16:16/32 or CALL m16:16/32), and
// in *prefix66 whether it has the operand-size prefix.
inline bool FarCall(const uint8_t *code, bool *prefix66) {
  unsigned n = 0;
  *prefix66 = false;
  for (; n < 14 && IsPrefix(code[n]); ++n)
    *prefix66 |= code[n] == 0x66;
  return code[n] == 0x9A || (code[n] == 0xFF && ((code[n + 1] >> 3) & 7) == 3);
}

} // namespace detail
} // namespace k6emu
