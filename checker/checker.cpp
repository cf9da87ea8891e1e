#include "checker/checker.h"

#include "checker/clock.h"
#include "checker/files.h"
#include "checker/line.h"
#include "checker/processor.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "zarmo/shipped.h"

namespace {

// The exit codes.
enum Verdict { kReady, kNoK6, kBlockOff, kBasesDisagree };

enum class Mode : uint8_t { Real, Vcpi, NoVcpi, Windows };

// A port that nothing answers reads all ones.
constexpr uint32_t kNothing = 0xFFFFFFFF;

const char kWindowsDosBox[] = "Windows DOS box";

// The mode line's last words give the reason that level 0 is not there.
const char kNoVcpiMode[] = "virtual-8086, no VCPI";
const char *const kNoVcpi = kNoVcpiMode + 14;

uint32_t sEpmr;

// The privileged step: it leaves its result in a variable.
void ReadEpmr() { sEpmr = platform::ReadPowerRegister(); }

// A Windows DOS box answers INT 2Fh AX=1600h and must never be asked for
// VCPI, so it is told apart before CanRunPrivileged asks.
Mode ReportMode() {
  Mode mode = Mode::Real;
  const char *text = "real mode";
  if (platform::InVirtual86Mode()) {
    mode = Mode::Windows;
    text = kWindowsDosBox;
    if (!platform::InWindowsDosBox()) {
      mode = platform::CanRunPrivileged() ? Mode::Vcpi : Mode::NoVcpi;
      text = mode == Mode::Vcpi ? "virtual-8086, VCPI server" : kNoVcpiMode;
    }
  }
  Say(MODE TEXT CRLF, text);
  return mode;
}

// EPMR, read only on a K6-2+/K6-III+ and only at level 0: whether it was.
bool ReportBlock(bool k6, Mode mode) {
  const char *why = nullptr;
  if (!k6)
    why = kNotK6;
  else if (mode == Mode::Windows)
    why = kWindowsDosBox;
  else if (mode == Mode::NoVcpi)
    why = kNoVcpi;
  else if (!platform::RunPrivileged(ReadEpmr))
    why = "VCPI refused";
  if (why)
    Say(BLOCK "not read: " TEXT CRLF, why);
  else if (sEpmr & 1)
    Say(BLOCK "on at " HEX4 CRLF, sEpmr & 0xFFF0);
  else
    Say(BLOCK "off" CRLF);
  return !why;
}

// The control port's value, with the fields of BVC where something
// answers.
uint32_t ReportPort(uint16_t base) {
  uint16_t port = base + 8;
  uint32_t value = platform::InPort32(port);
  if (value == kNothing) {
    Say(PORT HEX4 " = " HEX8 ": nothing answers" CRLF, port, value);
  } else {
    unsigned code = RatioCodeOf((uint16_t)value);
    Say(PORT HEX4 " = " HEX8 ": code " DECIMAL " = " TEXT
                  "x, BDC " DECIMAL DECIMAL "b, SGTC " DECIMAL ", VIDC " DECIMAL
                  ", VIDO " HEX2 "h" CRLF,
        port, value, code, SettingByRatioCode(code)->Label, value >> 9 & 1,
        value >> 8 & 1, value >> 12, value >> 10 & 1, value & 31);
  }
  return value;
}

// Looked at, never opened: whether it is absent.
bool ReportMarker() {
  uint16_t attributes;
  bool absent = platform::FileAttributes(ZARMO_MARKER_PATH, &attributes);
  if (absent)
    Say(MARKER "absent" CRLF);
  else if (attributes & 0x10)
    Say(MARKER "a folder" CRLF);
  else
    Say(MARKER TEXT ": the code reads 4.5x until the first change" CRLF,
        attributes & 1 ? "read-only" : "present");
  return absent;
}

int ReportVerdict(bool k6, bool epmrRead, Mode mode, uint32_t port) {
  if (!k6) {
    Say(VERDICT TEXT ": the tools change nothing here" CRLF, kNotK6);
    return kNoK6;
  }
  bool on = epmrRead ? sEpmr & 1 : port != kNothing;
  bool elsewhere =
      epmrRead && on && Files.Found && Files.Reference != (sEpmr & 0xFFF0);
  bool disagree = !Files.Agree || elsewhere;
  if (disagree)
    Say(MISMATCH TEXT CRLF, Files.Agree ? "the files' base is not the block's"
                                        : "the files' bases differ");
  int verdict = kReady;
  const char *text = "ready: the block is on at the files' base";
  if (disagree) {
    verdict = kBasesDisagree;
    text = "bases disagree: patch all three files alike with ZARMPTCH and "
           "reboot";
  } else if (!on) {
    verdict = kBlockOff;
    text = mode == Mode::NoVcpi
               ? "block off: no VCPI; load ZARMOINI.SYS above the memory "
                 "manager"
               : "block off: ZARMOINI did not run at boot, or ZARMO ran since";
  }
  Say(VERDICT TEXT CRLF, text);
  return verdict;
}

} // namespace

int RunChecker(const char *tail, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if ((unsigned char)tail[i] > ' ') {
      Say("zarmochk shows what the processor and the zarmo tools see, and "
          "the" CRLF "core clock measured. Usage: zarmochk" CRLF);
      return kReady;
    }
  ReportProcessor();
  Mode mode = ReportMode();
  bool epmrRead = ReportBlock(Processor.K6, mode);
  ReadFiles();
  uint32_t port =
      ReportPort(epmrRead && (sEpmr & 1) ? sEpmr & 0xFFF0 : Files.Reference);
  bool markerAbsent = ReportMarker();
  // The code names the multiplier in force once a setting has been
  // written since reset: the marker is gone, and BDC reads 10b, as every
  // control word has it and the register's reset value has not.
  const TMultiplierSetting *inForce =
      port != kNothing && markerAbsent && (port >> 8 & 3) == 2
          ? SettingByRatioCode(RatioCodeOf((uint16_t)port))
          : nullptr;
  ReportClock(Processor.Tsc, mode == Mode::Windows, inForce);
  ReportFiles();
  return ReportVerdict(Processor.K6, epmrRead, mode, port);
}
