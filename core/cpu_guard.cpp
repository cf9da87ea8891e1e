/*
 * Decides from the caller's CPUID values alone, vendor first, then family and model.
 */
#include "core/cpu_guard.h"

bool IsK6Plus(uint32_t ebx, uint32_t edx, uint32_t ecx, uint32_t signature) {
  // "Auth" "enti" "cAMD", little-endian.
  if (ebx != 0x68747541 || edx != 0x69746E65 || ecx != 0x444D4163)
    return false;
  // 0x5D4 gives family 5, model 13; the stepping is dropped.
  uint32_t family = (signature >> 8) & 0xF, model = (signature >> 4) & 0xF;
  return family == 5 && (model == 12 || model == 13);
}
