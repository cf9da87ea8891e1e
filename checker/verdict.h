// The verdict says what the lines mean and what to do, and ends the run
// with the exit code README.TXT lists for it.
#pragma once

#include "checker/status.h"

enum Verdict : uint8_t {
  kReady,
  kNoK6,
  kBlockOff,
  kRepatch,       // The files' bases disagree, or one lies below kLowestBase.
  kFaultAtLevel0, // level0.S ends the run with it, and no verdict follows.
  kNoFiles,
};

// Writes the verdict, after a Mismatch line where the bases disagree, and
// returns its exit code.
Verdict ReportVerdict(const TStatus &status);
