#include "checker/checker.h"

#include "checker/block.h"
#include "checker/boot.h"
#include "checker/clock.h"
#include "checker/files.h"
#include "checker/line.h"
#include "checker/processor.h"
#include "checker/verdict.h"

// The lines are written in this order, and each may use what the ones
// before it found; a new line is one more routine here.
static const TReport kLines[] = {ReportProcessor, ReportMode,   ReportBlock,
                                 ReportPort,      ReportMarker, ReportClock,
                                 ReportFiles,     ReportBoot};

static TStatus sStatus;

// Writes the lines and the verdict and returns its exit code. Any
// argument, /? among them, gets the usage text and nothing else, so that
// no port, register or file is looked at.
int RunChecker(const char *tail, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if ((unsigned char)tail[i] > ' ') {
      Say("zarmochk shows what the processor and the zarmo tools see, and "
          "the" CRLF "core clock measured. Usage: zarmochk" CRLF);
      return kReady;
    }
  ReadFiles(&sStatus.Files);
  for (TReport report : kLines)
    report(&sStatus);
  return ReportVerdict(sStatus);
}
