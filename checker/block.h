// These lines show the power-management block: the mode, which decides how
// the register may be read; the register, EPMR; and the control port.
#pragma once

#include "checker/status.h"

// Each writes its line: the Mode, I/O block and Control port lines.
void ReportMode(TStatus *status);
void ReportBlock(TStatus *status);
void ReportPort(TStatus *status);
