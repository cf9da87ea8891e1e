// The processor line: what CPUID says, or which processor has none.
#pragma once

#include <stddef.h>

struct TProcessor {
  bool K6;  // a K6-2+ or K6-III+, by the suite's one check
  bool Tsc; // CPUID reports a time-stamp counter
};
static_assert(offsetof(TProcessor, Tsc) == 1,
              "processor.S writes TProcessor at these offsets");

// Written by ReportProcessor.
extern TProcessor Processor;

void ReportProcessor();

// "not a K6-2+/K6-III+", shared by the lines that say so.
extern const char kNotK6[];
