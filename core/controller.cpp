#include "core/controller.h"

#include "core/io_base.h"
#include "platform/platform.h"

// The standalone build switches the I/O block on just before each access
// and off just after it, so it needs no initializer.
static constexpr bool kStandalone = ZARMO_STANDALONE;

uint16_t PortValue;

// A DOS tool owns the processor and guards its writes, which start a
// transition: each runs as a privileged step, at level 0 with interrupts
// off, with the caches off and flushed. The standalone build guards its
// reads as well, so that no interrupt finds the block switched on; one
// guard for both keeps zarmo small.
static constexpr bool kGuardWrite = ZARMO_GUARDED;
static constexpr bool kGuardRead = ZARMO_GUARDED && kStandalone;

// The guarded builds' privileged steps take no arguments and leave what
// they found here.
static bool sPortOk;
static uint32_t sPortIn;

// Switches the I/O block on or off around one access in the standalone
// build; the other builds leave it to the initializer.
static void SwitchBlock(bool on) {
  if (kStandalone)
    platform::WritePowerRegister(on ? kIoBase + 1u : kIoBase);
}

// These are the bare port steps, with the block switched around them.
[[maybe_unused]] static void OutStep() {
  SwitchBlock(true);
  sPortOk = platform::OutControlPort(PortValue);
  SwitchBlock(false);
}

[[maybe_unused]] static void InStep() {
  SwitchBlock(true);
  sPortOk = platform::InControlPort(&sPortIn);
  SwitchBlock(false);
}

// These wrap the bare steps in the guard that turns the caches off and
// flushes them, for a run at level 0.
[[maybe_unused]] static void GuardedOutStep() {
  platform::GuardControlPort();
  OutStep();
  platform::UnguardControlPort();
}

[[maybe_unused]] static void GuardedInStep() {
  platform::GuardControlPort();
  InStep();
  platform::UnguardControlPort();
}

// Writes PortValue with the strongest guard this build can have. Where
// level 0 cannot be reached (a DOS box, a manager without VCPI)
// zarmow still turns interrupts off, and the system that runs the box
// owns the caches; zarmo cannot switch the block there at all. A program
// that does not guard (zarmowin) leaves all that to the system.
bool WriteControlPort() {
  if constexpr (kGuardWrite) {
    sPortOk = false;
    // A 386 has no WBINVD and no CR0.CD: the bracket would fault there.
    if (!((kStandalone || platform::HasCacheControl()) &&
          platform::RunPrivileged(GuardedOutStep)) &&
        !kStandalone)
      platform::RunUninterrupted(OutStep);
    return sPortOk;
  } else {
    return platform::OutControlPort(PortValue);
  }
}

// Reads the port into PortValue, guarded only in the standalone build; a
// failed read leaves PortValue as it was.
bool ReadControlPort() {
  uint32_t value;
  bool ok;
  if constexpr (kGuardRead) {
    sPortOk = false;
    platform::RunPrivileged(GuardedInStep);
    value = sPortIn;
    ok = sPortOk;
  } else {
    ok = platform::InControlPort(&value);
  }
  if (ok)
    PortValue = (uint16_t)value;
  return ok;
}

// Puts the setting's control word in PortValue and writes it.
bool ApplySetting(unsigned index) {
  const TMultiplierSetting *setting = SettingByIndex(index);
  if (!setting)
    return false;
  PortValue = setting->ControlWord;
  return WriteControlPort();
}

// Reads the port and decodes its ratio code to a setting.
const TMultiplierSetting *ReadCurrentSetting() {
  if (!ReadControlPort())
    return nullptr;
  return SettingByRatioCode(RatioCodeOf(PortValue));
}

bool ControlPortOnSystemBoard() {
  return OnSystemBoard(platform::OutControlPortWord) ||
         OnSystemBoard(platform::InControlPortWord);
}

uint16_t RefusedIoBase() {
  return IoBaseOf(OnSystemBoard(platform::OutControlPortWord)
                      ? platform::OutControlPortWord
                      : platform::InControlPortWord);
}

// The marker file is the platform's business: each target has its own way
// of testing for a file and deleting it.
bool MarkerPresent() { return platform::MarkerExists(); }

uint16_t ClearMarker() { return platform::DeleteMarker(); }
