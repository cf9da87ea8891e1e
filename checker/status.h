// What zarmochk finds, line by line, for the lines after it and the
// verdict: each line's routine reads what it shows into one record.
#pragma once

#include <stdint.h>

#include "core/settings.h"
#include "patcher/patch_table.h"
#include "platform/platform.h"

// A port that nothing answers reads all ones.
constexpr uint32_t kNothingAnswers = 0xFFFFFFFF;

// The system board owns every port below this base: DMA, the interrupt
// controllers, the timer and the keyboard.
constexpr uint16_t kLowestBase = 0x0100;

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
  // A base read that lies below kLowestBase, the last if several do.
  bool HasLowBase;
  uint16_t LowBase;
};

struct TStatus {
  bool K6;  // a K6-2+ or K6-III+, by the suite's one check
  bool Tsc; // CPUID reports a time-stamp counter
  platform::Mode Mode;
  bool EpmrRead; // Epmr holds the register, read at level 0
  uint32_t Epmr;
  // The control port's base, and its value: kNothingAnswers where nothing
  // answers or it was not read.
  uint16_t PortBase;
  uint32_t Port;
  bool MarkerAbsent;
  TFiles Files;
};

// One line of the status, or several: it reads what it shows into status
// and writes it.
using TReport = void (*)(TStatus *status);

// The multiplier setting that the port's code names once a setting has
// been written since reset, and null before: BDC reads 10b, as every
// control word has it and the register's reset value has not.
const TMultiplierSetting *SettingSinceReset(const TStatus &status);
