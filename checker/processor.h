// The processor line: what CPUID says, or which processor has none.
#pragma once

struct TProcessor {
  bool K6;  // a K6-2+ or K6-III+, by the suite's one check
  bool Tsc; // CPUID reports a time-stamp counter
};

TProcessor ReportProcessor();

// "not a K6-2+/K6-III+", shared by the lines that say so.
extern const char kNotK6[];
