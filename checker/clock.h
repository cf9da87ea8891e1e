// The marker file's line, and the core clock's, which is measured with the
// time-stamp counter against the 8254 and never derived from a setting.
#pragma once

#include "checker/status.h"

// Each writes its line: the Marker file and Core clock lines.
void ReportMarker(TStatus *status);
void ReportClock(TStatus *status);
