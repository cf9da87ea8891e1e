#include "core/controller.h"

#include "platform/platform.h"

// The standalone build switches the I/O block on just before each access
// and off just after it, so it needs no initializer.
static constexpr bool kStandalone = ZARMO_STANDALONE;

uint16_t PortValue;

static void SwitchBlock(bool on) {
  if (kStandalone)
    platform::WritePowerRegister(on ? kIoBase + 1u : kIoBase);
}

bool WriteControlPort() {
  SwitchBlock(true);
  bool ok = platform::OutControlPort(PortValue);
  SwitchBlock(false);
  return ok;
}

bool ReadControlPort() {
  uint32_t value;
  SwitchBlock(true);
  bool ok = platform::InControlPort(&value);
  SwitchBlock(false);
  if (ok)
    PortValue = (uint16_t)value;
  return ok;
}

bool ApplySetting(unsigned index) {
  const TMultiplierSetting *setting = SettingByIndex(index);
  if (!setting)
    return false;
  PortValue = setting->ControlWord;
  return WriteControlPort();
}

const TMultiplierSetting *ReadCurrentSetting() {
  if (!ReadControlPort())
    return nullptr;
  return SettingByRatioCode(RatioCodeOf(PortValue));
}

bool MarkerPresent() { return platform::MarkerExists(); }

uint16_t ClearMarker() { return platform::DeleteMarker(); }
