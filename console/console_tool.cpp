#include "console/console_tool.h"

#include "console/command_tail.h"
#include "core/controller.h"
#include "core/multiplier_text.h"
#include "core/settings.h"
#include "platform/platform.h"

#define CRLF "\r\n"
#if ZARMO_STANDALONE
#define TOOL "zarmo"
#define BANNER                                                                 \
  "zarmo by Vesk is a clock multiplier util for the k6-2+ and k6-3+ (DOS "     \
  "only)."
#define CLOSING ""
#else
#define TOOL "zarmow"
#define BANNER                                                                 \
  "zarmow by Vesk is a clock multiplier util for the k6-2+ and k6-3+ cpu's."
#define CLOSING                                                                \
  CRLF "IMPORTANT: File zarmoini.com must be run in autoexec.bat for zarmow "  \
       "to work." CRLF
#endif

static const char kUsage[] = CRLF BANNER CRLF CRLF
    "Usage is : \"" TOOL
    "  mult\", where mult is one of [2, 3, 3.5, 4, 4.5, 5, 5.5, 6]" CRLF
    "OR       : \"" TOOL
    "  =\",    to examine the current multiplier value." CRLF
    "Example  : \"" TOOL
    " 6\" (without quotes) sets the clock multiplier to 6." CRLF CLOSING;

// Every text of the tool is NUL-terminated; one call per line keeps the
// 16-bit code small.
static void Print(const char *text) {
  size_t length = 0;
  while (text[length])
    ++length;
  platform::WriteOut(text, length);
}

// Lines that end in a multiplier are printed whole, with its three
// characters filled in before the line end.
static char sReportLine[] = "Current (soft) multiplier setting is 0.0" CRLF;
static char sSetLine[] = "Clock multiplier is now 0.0" CRLF;
template <size_t N> static char *ValueOf(char (&line)[N]) {
  return line + N - 6;
}

#if ZARMO_STANDALONE
// The register write faults on another processor and traps under a memory
// manager or in a DOS box, so refuse before touching anything. The exit
// code tells the two apart.
static const char *const kRefusals[] = {
    nullptr,
    "zarmo: not a K6-2+ or K6-III+ processor; nothing changed." CRLF,
    "zarmo: memory manager or DOS box found; use zarmow." CRLF,
};

static void RequireRegisterAccess() {
  platform::RegisterAccess access = platform::ProbeRegisterAccess();
  if (access != platform::RegisterAccess::Allowed) {
    Print(kRefusals[(int)access]);
    platform::Exit((int)access);
  }
}
#else
static void RequireRegisterAccess() {}
#endif

static void ReportMultiplier() {
  if (MarkerPresent()) {
    Print("No soft multipliers have been applied yet. Current multiplier is "
          "hardware set" CRLF);
    return;
  }
  RequireRegisterAccess();
  // DOS never refuses the port; a system that did would leave no setting
  // to report.
  const TMultiplierSetting *setting = ReadCurrentSetting();
  if (!setting)
    return;
  char *value = ValueOf(sReportLine);
  for (int i = 0; i < 3; ++i)
    value[i] = setting->Label[i];
  Print(sReportLine);
}

// The value with one decimal, rounded half up at the first decimal. Ten
// times a float is exact in extended precision and never lies half-way
// between two integers (that would need a float of (2n + 1) / 20, which is
// not a binary fraction), so half up and the ties-to-even rounding of the
// tenths agree, and the tenths of a setting are its digits.
static void FormatOneDecimal(uint8_t tenths, char out[3]) {
  out[0] = (char)('0' + tenths / 10);
  out[1] = '.';
  out[2] = (char)('0' + tenths % 10);
}

static bool SetMultiplier(const TWord &word) {
  float value;
  if (!ParseMultiplierText(word.Text, word.Length, &value))
    return false;
  // The look-up takes the full 32 bits, so tenths beyond the 16-bit range
  // find no row instead of wrapping onto one.
  TTenths tenths = TenthsOf(value);
  if (!tenths.Valid)
    return false;
  const TMultiplierSetting *setting = SettingByTenths(tenths.Value);
  if (!setting)
    return false;
  RequireRegisterAccess();
  ApplySetting(setting->Index);
  FormatOneDecimal((uint8_t)setting->Tenths, ValueOf(sSetLine));
  Print(sSetLine);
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
