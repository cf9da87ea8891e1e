// The lines of the power-management block: the mode, which decides how
// the register may be read; the register, EPMR; and the control port.
#pragma once

#include "checker/status.h"

void ReportMode(TStatus *status);
void ReportBlock(TStatus *status);
void ReportPort(TStatus *status);
