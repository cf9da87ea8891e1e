#include "checker/clock.h"

#include "checker/line.h"
#include "platform/platform.h"

void ReportClock(bool tsc, bool windows, const TMultiplierSetting *inForce) {
  uint32_t clocks = tsc ? platform::CountCoreClocks() : 0;
  if (!clocks) {
    Say("Core clock:\tnot measurable: " TEXT CRLF,
        tsc ? "the timer does not count" : "no time-stamp counter");
    return;
  }
  // Counts in the 10.000 ms window over 1000 are tenths of a MHz.
  uint32_t tenths = (clocks + 500) / 1000;
  Say("Core clock:\t" TENTHS " MHz measured" TEXT, tenths,
      windows ? ", approximate in a Windows DOS box" : "");
  if (inForce)
    Say(", bus " TENTHS " MHz at " TEXT "x",
        (tenths * 10 + inForce->Tenths / 2) / inForce->Tenths, inForce->Label);
  Say(CRLF);
}
