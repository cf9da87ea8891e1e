#include "checker/block.h"

#include "checker/line.h"
#include "checker/processor.h"

// The modes are shown by these texts, in platform::Mode's order from Real;
// those of virtual-8086 mode under a memory manager follow that name.
// Where the register could not be read, the I/O block line gives the mode
// as the reason.
static const char *const kModes[] = {"real mode", "VCPI server",
                                     "VCPI server refused the switch",
                                     "no VCPI", "Windows DOS box"};

static uint32_t sEpmr;

// Reads the register at level 0. It leaves its result in a variable, as a
// privileged step takes nothing and gives nothing back.
static void ReadEpmr() { sEpmr = platform::ReadPowerRegister(); }

// Writes the Mode line. The register is read here, before it, because a
// server that refuses the switch shows it only then; it is read only on a
// K6-2+/K6-III+, whose RDMSR does not fault, and only at level 0.
void ReportMode(TStatus *status) {
  platform::Mode mode = platform::FindMode();
  if (status->K6 && mode <= platform::Mode::Vcpi) {
    status->EpmrRead = platform::RunPrivileged(ReadEpmr);
    status->Epmr = sEpmr;
    mode = platform::FindMode();
  }
  status->Mode = mode;
  bool manager =
      mode != platform::Mode::Real && mode != platform::Mode::Windows;
  Say(manager ? MODE "virtual-8086, " TEXT CRLF : MODE TEXT CRLF,
      kModes[(uint8_t)mode - 1]);
}

// Writes the I/O block line: the register as read, or why it was not.
void ReportBlock(TStatus *status) {
  const char *why = nullptr;
  if (!status->K6)
    why = kNotK6;
  else if (!status->EpmrRead)
    why = kModes[(uint8_t)status->Mode - 1];
  if (why)
    Say(BLOCK "not read: " TEXT CRLF, why);
  else if (status->Epmr & 1)
    Say(BLOCK "on at " HEX4 CRLF, IoBaseOf((uint16_t)status->Epmr));
  else
    Say(BLOCK "off" CRLF);
}

// Writes the Control port line. The port is read at the block's base where
// the register shows the block on, else at the files' base; never at one
// below kLowestIoBase, where an IN would read the system board's ports.
void ReportPort(TStatus *status) {
  uint16_t base = status->EpmrRead && (status->Epmr & 1)
                      ? IoBaseOf((uint16_t)status->Epmr)
                      : status->Files.Reference;
  uint16_t port = base + 8;
  status->PortBase = base;
  status->Port = kNothingAnswers;
  if (OnSystemBoard(base)) {
    Say(PORT "not read: base " HEX4 " is below " HEX4 CRLF, base,
        kLowestIoBase);
    return;
  }
  uint32_t value = status->Port = platform::InPort32(port);
  if (value == kNothingAnswers) {
    Say(PORT HEX4 " = " HEX8 ": nothing answers" CRLF, port, value);
    return;
  }
  unsigned code = RatioCodeOf((uint16_t)value);
  Say(PORT HEX4 " = " HEX8 ": code " DECIMAL " = " TEXT "x, BDC=" BITS2
                "b SGTC=" DECIMAL " VIDC=" DECIMAL " VIDO=" HEX2 "h" CRLF,
      port, value, code, SettingByRatioCode(code)->Label, value >> 8 & 3,
      value >> 12, value >> 10 & 1, value & 31);
}

// A port that nothing answers reads BDC 11b, so it names no setting.
const TMultiplierSetting *SettingSinceReset(const TStatus &status) {
  if (status.Port == kNothingAnswers || (status.Port >> 8 & 3) != 2)
    return nullptr;
  return SettingByRatioCode(RatioCodeOf((uint16_t)status.Port));
}
