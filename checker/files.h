// The I/O base built into ZARMOINI.COM, ZARMOW.EXE and ZARMOWIN.EXE beside
// the status tool, read at the patch table's offsets by files.S.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "patcher/patch_table.h"

// The bases' summary, at the offsets files.S writes.
struct TFiles {
  // ZARMOW.EXE's base, else that of the first file read, else the
  // shipped one; Found when any file was read.
  uint16_t Reference;
  bool Found;
  bool Agree; // every base read, both words of each file, the same
};
static_assert(offsetof(TFiles, Found) == 2 && offsetof(TFiles, Agree) == 3,
              "files.S writes TFiles at these offsets");

// The patch table's layout that files.S reads.
static_assert(sizeof(TPatchTarget) == 28 &&
                  offsetof(TPatchTarget, PointCount) == 8 &&
                  offsetof(TPatchTarget, Points) == 12 &&
                  sizeof(TPatchPoint) == 8 &&
                  offsetof(TPatchPoint, Addend) == 4 && kPatchTargets == 3,
              "files.S reads the patch table at these offsets");

extern TFiles Files;

void ReadFiles();
void ReportFiles();
