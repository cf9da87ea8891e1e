// The core clock line: measured with the time-stamp counter against the
// 8254, never derived from a setting.
#pragma once

#include "core/settings.h"

// inForce: the multiplier the control port's code names, where it is the
// one in force; null where it is not known.
void ReportClock(bool tsc, bool windows, const TMultiplierSetting *inForce);
