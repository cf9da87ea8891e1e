// The processor line shows what CPUID says, or which processor has none,
// and whether it is one of the two the suite serves.
#pragma once

#include "checker/status.h"

// Writes the Processor line.
void ReportProcessor(TStatus *status);

// The lines that say "not a K6-2+/K6-III+" share this text.
extern const char kNotK6[];
