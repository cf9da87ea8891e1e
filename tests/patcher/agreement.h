// The three shipped targets as the patch table names them.
#pragma once

#include <stdint.h>

#include <ostream>
#include <string>
#include <vector>

namespace patch_agreement {

struct TTarget {
  const char *Name, *Input, *Output;
  std::vector<size_t> Offsets;
  uint16_t Shipped; // the word each build holds: 0xFFF0 + addend
};

inline const TTarget kTargets[] = {
    {"zarmoini", "zarmoini.com", "zarmoini.co_", {14}, 0xFFF1},
    {"zarmow", "zarmow.exe", "zarmow.ex_", {298, 304}, 0xFFF8},
    {"zarmowin", "zarmowin.exe", "zarmowin.ex_", {140138, 140146}, 0xFFF8},
};

inline void PrintTo(const TTarget &target, std::ostream *out) {
  *out << target.Input;
}

} // namespace patch_agreement
