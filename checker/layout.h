// The records that the status tool's assembly files share, and the offsets
// at which they read the C++ tables; the compiler checks the latter here.
#pragma once

// Processor, which processor.S fills: bytes, true or false.
#define PROCESSOR_K6 0  // a K6-2+ or K6-III+, by the suite's one check
#define PROCESSOR_TSC 1 // CPUID reports a time-stamp counter

// Files, which files.S fills: the bases' summary.
#define FILES_REFERENCE                                                        \
  0                   // word: ZARMOW.EXE's base, else that of the first
                      // file read, else the shipped one
#define FILES_FOUND 2 // byte: any file read
#define FILES_AGREE                                                            \
  3 // byte: every base read, both words of each file,
    // the same

// The patch table's rows and points, and the multiplier settings.
#define ROWS 3
#define ROW_SIZE 28
#define ROW_POINT_COUNT 8
#define ROW_POINTS 12
#define POINT_SIZE 8
#define POINT_ADDEND 4
#define SETTING_TENTHS 6
#define SETTING_LABEL 10

#ifndef __ASSEMBLER__
#include <stddef.h>

#include "core/settings.h"
#include "patcher/patch_table.h"

static_assert(sizeof(TPatchTarget) == ROW_SIZE &&
                  offsetof(TPatchTarget, PointCount) == ROW_POINT_COUNT &&
                  offsetof(TPatchTarget, Points) == ROW_POINTS &&
                  sizeof(TPatchPoint) == POINT_SIZE &&
                  offsetof(TPatchPoint, Addend) == POINT_ADDEND &&
                  offsetof(TPatchPoint, Offset) == 0 &&
                  offsetof(TPatchTarget, InputName) == 0 &&
                  kPatchTargets == ROWS,
              "the patch table's layout that files.S reads");
static_assert(offsetof(TMultiplierSetting, Tenths) == SETTING_TENTHS &&
                  offsetof(TMultiplierSetting, Label) == SETTING_LABEL,
              "the settings' layout that checker.S reads");
#endif
