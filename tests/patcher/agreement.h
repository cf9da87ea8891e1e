// This is the tests' oracle of the patch table: the three shipped targets,
// where their words lie and what the shipped builds hold there, from the one
// definition of those facts.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/shipped.h"
#include "zarmo/shipped.h"

namespace patch_agreement {

using zarmo_test::kControlPort;
using zarmo_test::kIoBase;

struct TTarget {
  const char *Name, *Input, *Output;
  std::vector<size_t> Offsets;
  uint16_t Addend; // each word holds the base + Addend

  uint16_t Shipped() const { return kIoBase + Addend; }
};

inline const TTarget kTargets[] = {
    {"zarmoini", "zarmoini.com", "zarmoini.co_", {ZARMOINI_BASE_WORD}, 1},
    {"zarmow",
     "zarmow.exe",
     "zarmow.ex_",
     {ZARMOW_OUT_WORD, ZARMOW_IN_WORD},
     kControlPort - kIoBase},
    {"zarmowin",
     "zarmowin.exe",
     "zarmowin.ex_",
     {ZARMOWIN_OUT_WORD, ZARMOWIN_IN_WORD},
     kControlPort - kIoBase},
};

// Returns the bytes with base + Addend written at each of the target's
// words.
inline std::string Patched(std::string bytes, const TTarget &target,
                           uint16_t base) {
  uint16_t word = base + target.Addend;
  for (size_t offset : target.Offsets) {
    bytes[offset] = (char)(word & 0xFF);
    bytes[offset + 1] = (char)(word >> 8);
  }
  return bytes;
}

// gtest prints a target by its input name.
inline void PrintTo(const TTarget &target, std::ostream *out) {
  *out << target.Input;
}

} // namespace patch_agreement
