// The I/O base built into ZARMOINI.COM, ZARMOW.EXE and ZARMOWIN.EXE beside
// the status tool is read at the patch table's offsets.
#pragma once

#include "checker/status.h"

// Reads the bases before any line is written, as the control port's line
// reads the port at them.
void ReadFiles(TFiles *files);
// Writes the Files line.
void ReportFiles(TStatus *status);
