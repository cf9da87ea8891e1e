// The Boot line: the configuration file and the start-up files the running
// kernel reads, as the setup program's reader finds them, and where in
// them ZARMOINI.SYS and ZARMOINI.COM start.
#pragma once

#include "checker/status.h"

// Writes the Boot line, a file on each of its lines.
void ReportBoot(TStatus *status);
