#include "core/settings.h"

#include "core/x87.h"

const TMultiplierSetting MultiplierSettings[8] = {
    {2.0f, 0x128A, 20, 1, 4, "2.0"}, {3.0f, 0x12AA, 30, 2, 5, "3.0"},
    {3.5f, 0x12EA, 35, 3, 7, "3.5"}, {4.0f, 0x124A, 40, 4, 2, "4.0"},
    {4.5f, 0x120A, 45, 5, 0, "4.5"}, {5.0f, 0x122A, 50, 6, 1, "5.0"},
    {5.5f, 0x126A, 55, 7, 3, "5.5"}, {6.0f, 0x12CA, 60, 8, 6, "6.0"},
};

// Ratio code to setting index; the codes are not in multiplier order.
static const uint8_t kIndexOfCode[8] = {5, 6, 4, 7, 1, 2, 8, 3};

// The product of a float and ten is exact in extended precision, so the
// only rounding is the one to an integer. INT32_MIN, the processor's answer
// for anything out of range, is never a true result here: no float lies
// within a twentieth of -214748364.8.
TTenths TenthsOf(float x) {
  int32_t tenths = RoundToInt32((long double)x * 10.0L);
  TTenths result = {tenths != INT32_MIN, tenths};
  return result;
}

// A scan of eight rows is smaller than any index on tenths would be.
const TMultiplierSetting *SettingByTenths(int32_t tenths) {
  for (const TMultiplierSetting &s : MultiplierSettings)
    if (s.Tenths == tenths)
      return &s;
  return nullptr;
}

// Indices count from 1 because the Windows tool keeps 0 for no setting.
const TMultiplierSetting *SettingByIndex(unsigned index) {
  if (index < 1 || index > 8)
    return nullptr;
  return &MultiplierSettings[index - 1];
}

// Masking the code to three bits lets any value find a row.
const TMultiplierSetting *SettingByRatioCode(unsigned code) {
  return &MultiplierSettings[kIndexOfCode[code & 7] - 1];
}

unsigned RatioCodeOf(uint16_t portValue) { return (portValue & 0xE0) >> 5; }
