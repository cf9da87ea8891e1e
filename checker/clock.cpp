#include "checker/clock.h"

#include "checker/line.h"
#include "platform/platform.h"

// Below 1 MHz no processor with a time-stamp counter runs: an emulator's
// counter that stands still or barely moves.
constexpr uint32_t kFewestClocks = 10000;

void ReportClock(bool tsc, bool windows, const TMultiplierSetting *inForce) {
  const char *why = "no time-stamp counter";
  uint32_t clocks = 0;
  if (tsc) {
    clocks = platform::CountCoreClocks();
    why = !clocks ? "the timer does not count"
                  : "the time-stamp counter does not count";
  }
  if (clocks < kFewestClocks) {
    Say(CLOCK "not measurable: " TEXT CRLF, why);
    return;
  }
  // Counts in the 10.000 ms window over 1000 are tenths of a MHz.
  uint32_t tenths = (clocks + 500) / 1000;
  Say(CLOCK TENTHS " MHz measured" TEXT, tenths,
      windows ? ", approximate in a Windows DOS box" : "");
  if (inForce)
    Say(", bus " TENTHS " MHz at " TEXT "x",
        (tenths * 10 + inForce->Tenths / 2) / inForce->Tenths, inForce->Label);
  Say(CRLF);
}
