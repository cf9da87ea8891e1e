// The marker file's line, and the core clock's: measured with the
// time-stamp counter against the 8254, never derived from a setting.
#pragma once

#include "checker/status.h"

void ReportMarker(TStatus *status);
void ReportClock(TStatus *status);
