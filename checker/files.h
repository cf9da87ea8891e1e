// The I/O base built into ZARMOINI.COM, ZARMOW.EXE and ZARMOWIN.EXE beside
// the status tool, read at the patch table's offsets.
#pragma once

#include <stdint.h>

#include "patcher/patch_table.h"

// A file's base, or why there is none.
enum class FileState : uint8_t { Read, Missing, Short };

struct TFiles {
  FileState State[kPatchTargets];
  uint16_t Base[kPatchTargets];
  // ZARMOW.EXE's base, else that of the first file read, else the
  // shipped one; Found when any file was read.
  uint16_t Reference;
  bool Found;
  bool Agree; // every base read, both words of each file, the same
};

// What ReadFiles found, for ReportFiles and the verdict.
extern TFiles Files;

void ReadFiles();
void ReportFiles();
