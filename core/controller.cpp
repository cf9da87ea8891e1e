#include "core/controller.h"

#include "platform/platform.h"

// The standalone build switches the I/O block on just before each access
// and off just after it, so it needs no initializer.
static constexpr bool kStandalone = ZARMO_STANDALONE;

uint16_t PortValue;

// A write starts a transition, so it runs guarded wherever the program
// owns the processor. The standalone build guards its reads as well, so
// that no interrupt finds the block switched on; one guard for both keeps
// zarmo within its 2 KiB.
static constexpr bool kGuardWrite = ZARMO_GUARDED;
static constexpr bool kGuardRead = ZARMO_GUARDED && kStandalone;

static void SwitchBlock(bool on) {
  if (kStandalone)
    platform::WritePowerRegister(on ? kIoBase + 1u : kIoBase);
}

bool WriteControlPort() {
  if constexpr (kGuardWrite)
    platform::GuardControlPort();
  SwitchBlock(true);
  bool ok = platform::OutControlPort(PortValue);
  SwitchBlock(false);
  if constexpr (kGuardWrite)
    platform::UnguardControlPort();
  return ok;
}

bool ReadControlPort() {
  uint32_t value;
  if constexpr (kGuardRead)
    platform::GuardControlPort();
  SwitchBlock(true);
  bool ok = platform::InControlPort(&value);
  SwitchBlock(false);
  if constexpr (kGuardRead)
    platform::UnguardControlPort();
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
