#include "console/console_tool.h"

#include "console/command_tail.h"
#include "core/controller.h"
#include "core/multiplier_text.h"
#include "core/settings.h"
#include "core/x87.h"
#include "platform/platform.h"

#ifndef ZARMO_STANDALONE
#define ZARMO_STANDALONE 0
#endif

#define CRLF "\r\n"
#if ZARMO_STANDALONE
#define TOOL "zarmo"
#define BANNER "zarmo by Vesk is a clock multiplier util for the k6-2+ and k6-3+ (DOS only)."
#define CLOSING ""
#else
#define TOOL "zarmow"
#define BANNER "zarmow by Vesk is a clock multiplier util for the k6-2+ and k6-3+ cpu's."
#define CLOSING                                                                \
  CRLF "IMPORTANT: File zarmoini.com must be run in autoexec.bat for zarmow "  \
       "to work." CRLF
#endif

static const char kUsage[] =
    CRLF BANNER CRLF CRLF
    "Usage is : \"" TOOL "  mult\", where mult is one of [2, 3, 3.5, 4, 4.5, 5, 5.5, 6]" CRLF
    "OR       : \"" TOOL "  =\",    to examine the current multiplier value." CRLF
    "Example  : \"" TOOL " 6\" (without quotes) sets the clock multiplier to 6." CRLF
    CLOSING;

static void Print(const char *text, size_t length) {
  platform::WriteOut(text, length);
}

template <size_t N> static void Print(const char (&text)[N]) {
  Print(text, N - 1);
}

#if ZARMO_STANDALONE
// The register write faults on another processor and traps under a memory
// manager or in a DOS box, so refuse before touching anything.
static bool MayWriteRegister() {
  switch (platform::ProbeRegisterAccess()) {
  case platform::RegisterAccess::Allowed:
    return true;
  case platform::RegisterAccess::NotK6:
    Print("zarmo: this is not an AMD K6-2+ or K6-III+ processor; nothing "
          "was changed." CRLF);
    platform::Exit(1);
  case platform::RegisterAccess::Virtual86:
    Print("zarmo: a memory manager or DOS box is running; use zarmow "
          "instead." CRLF);
    platform::Exit(2);
  }
  return false;
}
#else
static bool MayWriteRegister() { return true; }
#endif

static void ReportMultiplier() {
  if (MarkerPresent()) {
    Print("No soft multipliers have been applied yet. Current multiplier is "
          "hardware set" CRLF);
    return;
  }
  MayWriteRegister();
  Print("Current (soft) multiplier setting is ");
  Print(ReadCurrentSetting()->Label, 3);
  Print(CRLF);
}

// Fixed point with one decimal, rounded half up at the first decimal: three
// characters for every value that selects a setting (0 <= value < 9.95).
// Ten times a float is exact in extended precision, so a tie is exact too.
static void FormatOneDecimal(float value, char out[3]) {
  long double tenths = (long double)value * 10.0L;
  long double rounded = RoundToNearestEven(tenths);
  if (tenths - rounded == 0.5L)
    rounded += 1.0L;
  uint8_t n = (uint8_t)(int16_t)rounded;
  out[0] = (char)('0' + n / 10);
  out[1] = '.';
  out[2] = (char)('0' + n % 10);
}

static bool SetMultiplier(const TWord &word) {
  float value;
  if (!ParseMultiplierText(word.Text, word.Length, &value))
    return false;
  TTenths tenths = TenthsOf(value);
  if (!tenths.Valid || tenths.Value < -32768 || tenths.Value > 32767)
    return false;
  const TMultiplierSetting *setting = SettingByTenths(tenths.Value);
  if (!setting)
    return false;
  MayWriteRegister();
  ApplySetting(setting->Index);
  char text[3];
  FormatOneDecimal(value, text);
  Print("Clock multiplier is now ");
  Print(text, 3);
  Print(CRLF);
  ClearMarker();
  return true;
}

int RunConsoleTool(const char *tail, size_t length) {
  PortValue = 0;
  bool usage = true;
  TWord word;
  if (SplitCommandTail(tail, length, &word) == 1) {
    if (word.Length == 1 && word.Text[0] == '=') {
      ReportMultiplier();
      usage = false;
    } else if (SetMultiplier(word)) {
      usage = false;
    }
  }
  if (usage)
    Print(kUsage);
  return 0;
}
