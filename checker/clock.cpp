#include "checker/clock.h"

#include "checker/line.h"
#include "zarmo/shipped.h"

// No processor with a time-stamp counter runs below 1 MHz, so fewer counts
// come from an emulator's counter that stands still or barely moves.
constexpr uint32_t kFewestClocks = 10000;

// Writes the Marker file line. The marker is looked at, never opened, so
// that nothing of it changes. While it is there the code reads 4.5x until
// the first change; once the port shows a change since reset, a marker
// still there is one the tools could not delete, or one made again since,
// and the line says so rather than contradict the port.
void ReportMarker(TStatus *status) {
  uint8_t attributes;
  status->MarkerAbsent =
      platform::GetAttributes(ZARMO_MARKER_PATH, &attributes);
  if (status->MarkerAbsent)
    Say(MARKER "absent" CRLF);
  else if (attributes & 0x10)
    Say(MARKER "a folder" CRLF);
  else
    Say(MARKER TEXT TEXT CRLF, attributes & 1 ? "read-only" : "present",
        SettingSinceReset(*status)
            ? ", yet a multiplier has been set since boot"
            : ": the code reads 4.5x until the first change");
}

// Writes the Core clock line. The bus figure comes only where the port's
// code names the multiplier in force: a setting written since reset, and
// no marker, which the tools delete once they have set one.
void ReportClock(TStatus *status) {
  const char *why = "no time-stamp counter";
  uint32_t clocks = 0;
  if (status->Tsc) {
    clocks = platform::CountCoreClocks();
    why = !clocks ? "the timer does not count"
                  : "the time-stamp counter does not count";
  }
  if (clocks < kFewestClocks) {
    Say(CLOCK "not measurable: " TEXT CRLF, why);
    return;
  }
  // The counts in the 10.000 ms window over 1000 are tenths of a MHz,
  // rounded to the nearest, as is the bus figure.
  uint32_t tenths = (clocks + 500) / 1000;
  Say(CLOCK TENTHS " MHz measured" TEXT, tenths,
      status->Mode == platform::Mode::Windows
          ? ", approximate in a Windows DOS box"
          : "");
  const TMultiplierSetting *inForce = SettingSinceReset(*status);
  if (inForce && status->MarkerAbsent)
    Say(", bus " TENTHS " MHz at " TEXT "x",
        (tenths * 10 + inForce->Tenths / 2) / inForce->Tenths, inForce->Label);
  Say(CRLF);
}
