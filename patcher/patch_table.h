// The table names the three targets and where their port-address words lie,
// and the copier writes a patched copy of one of them.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

// A patch point is a 16-bit little-endian word that receives base + Addend.
struct TPatchPoint {
  uint32_t Offset;
  uint16_t Addend;
};

// A row names a target, the name of its patched copy and its patch points;
// the points are kept in order so that the copier meets them one by one.
struct TPatchTarget {
  const char *InputName;
  const char *OutputName;
  uint8_t PointCount;
  TPatchPoint Points[2]; // ascending, at least two bytes apart
};

constexpr uint8_t kPatchTargets = 3;
extern const TPatchTarget PatchTable[kPatchTargets];

// The system's codes for an input that ends too early and a write that
// could not be completed.
constexpr uint16_t kReadPastEnd = 100;
constexpr uint16_t kWriteFailed = 101;

// Copies input to output with every patch point of row replaced, then
// closes output. Stops at the first failure and returns its code (0 when
// all went well); what was written before it stays.
uint16_t CopyWithPatches(platform::THandle input, platform::THandle output,
                         const TPatchTarget &row, uint16_t base);
