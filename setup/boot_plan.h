// What the planner needs of the boot files beyond what a status tool
// reads: the memory managers with the choices that load them, every line
// too long to be sure of, and where new lines go in a start-up file.
// Portable, like the reader it stands on.
#pragma once

#include <stdint.h>

#include "setup/boot_reader.h"

namespace boot {

// Everything the reader finds in a configuration file, the managers too.
void ReadConfig(const TText &text, char drive, TKernel kernel, TConfig *config);

struct TBatch {
  uint16_t InsertAt; // right after a leading @ECHO OFF, or 0
  uint16_t ComLine;  // the first line that runs ZARMOINI, 0 for none
  TDoubt Doubt;
  uint16_t DoubtLine;
};
void ReadBatch(const TText &text, TBatch *batch);

} // namespace boot
