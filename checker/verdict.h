// The verdict: what the lines mean and what to do, and the exit code
// README.TXT lists for it.
#pragma once

#include "checker/status.h"

enum Verdict : uint8_t {
  kReady,
  kNoK6,
  kBlockOff,
  kRepatch,       // the files' bases disagree, or one lies below kLowestBase
  kFaultAtLevel0, // level0.S's own exit, after which nothing is written
  kNoFiles,
};

// Writes the verdict, after a Mismatch line where the bases disagree, and
// returns its exit code.
Verdict ReportVerdict(const TStatus &status);
