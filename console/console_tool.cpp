#include "console/console_tool.h"

#include "console/command_tail.h"
#include "core/controller.h"
#include "core/io_base.h"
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

// Lines that end in a multiplier are printed whole, with the label of its
// setting filled in before the line end.
static char sReportLine[] = "Current (soft) multiplier setting is 0.0" CRLF;
static char sSetLine[] = "Clock multiplier is now 0.0" CRLF;
// The label goes over the "0.0" placeholder, which sits just before the
// line end and its NUL.
template <size_t N>
static void PrintWithLabel(char (&line)[N], const char *label) {
  char *value = line + N - 6;
  for (int i = 0; i < 3; ++i)
    value[i] = label[i];
  Print(line);
}

#if ZARMO_STANDALONE
// The register write faults on another processor and traps under a memory
// manager or in a DOS box unless a VCPI server takes the program to level
// 0, so refuse before touching anything. The exit code tells the two
// apart.
[[noreturn]] static void Refuse(platform::RegisterAccess access) {
  Print(access == platform::RegisterAccess::NotK6
            ? "zarmo: not a K6-2+ or K6-III+ processor; nothing changed." CRLF
            : "zarmo: memory manager or DOS box found; use zarmow." CRLF);
  platform::Exit((int)access);
}

// zarmo always uses the shipped base, so only the processor and the mode
// decide, and the port word goes unread. It stops the program before any
// register access that would fault.
static void RequireSafeAccess(const uint16_t &) {
  platform::RegisterAccess access = platform::ProbeRegisterAccess();
  if (access != platform::RegisterAccess::Allowed)
    Refuse(access);
}

// A VCPI server that refuses the switch leaves zarmo where a manager
// without VCPI does, with nothing touched.
static void RequireAccessMade(bool made) {
  if (!made)
    Refuse(platform::RegisterAccess::Virtual86);
}
#else
// The refusal's line gets its base's digits over the "0000".
static char sLowBaseLine[] =
    TOOL ": I/O base 0000 is below 0100; nothing changed." CRLF;

// A copy patched to a base among the system board's ports would write
// their devices instead of the processor's block, so the tool refuses
// before any access and names the base its file carries. Taking no
// argument keeps the test on the way to the port to one compare.
[[noreturn]] static void RefuseLowBase() {
  WriteIoBase(RefusedIoBase(), sLowBaseLine + sizeof TOOL ": I/O base " - 1);
  Print(sLowBaseLine);
  platform::Exit(kLowBaseExit);
}

// Stops the program before an access through the port word that lies
// among the system board's ports.
static void RequireSafeAccess(const uint16_t &port) {
  if (OnSystemBoard(port))
    RefuseLowBase();
}
// zarmow's port accesses cannot fail in a way that it could tell.
static void RequireAccessMade(bool) {}
#endif

// Answers "=". While the marker file is there no setting has been applied,
// and the port reads as 4.5 whatever the board chose, so the tool says so
// instead of reading it.
static void ReportMultiplier() {
  if (MarkerPresent()) {
    Print("No soft multipliers have been applied yet. Current multiplier is "
          "hardware set" CRLF);
    return;
  }
  RequireSafeAccess(platform::InControlPortWord);
  // DOS never refuses the port; a system that did would leave no setting
  // to report.
  const TMultiplierSetting *setting = ReadCurrentSetting();
  RequireAccessMade(setting);
  if (!setting)
    return;
  PrintWithLabel(sReportLine, setting->Label);
}

// Applies the setting the word names. It returns false, touching nothing,
// for a word that is not one of the eight multipliers, so that the caller
// prints the usage text.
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
  RequireSafeAccess(platform::OutControlPortWord);
  RequireAccessMade(ApplySetting(setting->Index));
  PrintWithLabel(sSetLine, setting->Label);
  ClearMarker();
  return true;
}

// A tail of anything but one word that names something to do earns the
// usage text. The exit code is 0 whatever happened; only the refusals,
// which end the program earlier, give another.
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
