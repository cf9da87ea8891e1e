// The processor line: what CPUID says, or which processor has none, and
// whether it is one of the two the suite serves.
#pragma once

#include "checker/status.h"

void ReportProcessor(TStatus *status);

// "not a K6-2+/K6-III+", shared by the lines that say so.
extern const char kNotK6[];
