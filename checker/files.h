// The I/O base built into ZARMOINI.COM, ZARMOW.EXE and ZARMOWIN.EXE beside
// the status tool, read at the patch table's offsets.
#pragma once

#include "checker/status.h"

// Reads the bases before any line: the control port's line reads at them.
void ReadFiles(TFiles *files);
void ReportFiles(TStatus *status);
