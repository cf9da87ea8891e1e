// zarmochk's findings live in one record, so that each line's routine can
// use what the lines before it found and the verdict can weigh them all.
#pragma once

#include <stdint.h>

#include "core/io_base.h"
#include "core/settings.h"
#include "patcher/patch_table.h"
#include "platform/platform.h"

// A port that nothing answers reads all ones.
constexpr uint32_t kNothingAnswers = 0xFFFFFFFF;

// A file's base was read, or the file is missing or too short for it.
enum class FileState : uint8_t { Read, Missing, Short };

struct TFiles {
  FileState State[kPatchTargets];
  uint16_t Base[kPatchTargets];
  // The base the files stand for is ZARMOW.EXE's, else that of the first
  // file read, else the shipped one; Found tells whether any was read.
  uint16_t Reference;
  bool Found;
  bool Agree; // Every base read, both words of each file, is the same.
  // HasLowBase tells whether a base read lies below kLowestIoBase, and
  // LowBase is the last one that does.
  bool HasLowBase;
  uint16_t LowBase;
};

struct TStatus {
  bool K6;  // It is a K6-2+ or K6-III+, by the suite's one check.
  bool Tsc; // CPUID reports a time-stamp counter.
  platform::Mode Mode;
  bool EpmrRead; // Epmr holds the register, read at level 0.
  uint32_t Epmr;
  // The control port was looked for at PortBase + 8. Port holds its value,
  // or kNothingAnswers where nothing answers or it was not read.
  uint16_t PortBase;
  uint32_t Port;
  bool MarkerAbsent;
  TFiles Files;
  bool BootLoadsSys;  // The configuration file loads ZARMOINI.SYS.
  bool BootStartsCom; // A start-up file starts ZARMOINI.COM.
};

// A report finds what its line shows, keeps it in the status and writes
// the line, or several.
using TReport = void (*)(TStatus *status);

// Returns the multiplier setting that the port's code names once a setting
// has been written since reset, and null before. BDC tells the two apart:
// every control word the tools write has it at 10b, and the register's
// reset value has not.
const TMultiplierSetting *SettingSinceReset(const TStatus &status);
