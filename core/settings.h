// The eight multiplier settings and every conversion between their forms.
#pragma once

#include <stdint.h>

struct TMultiplierSetting {
  float Multiplier;
  uint16_t ControlWord; // 0x1200 | code << 5 | 0x0A
  int16_t Tenths;
  uint8_t Index;     // 1..8, ascending multiplier
  uint8_t RatioCode; // bits 7..5 of the control port value
  char Label[4];     // "2.0" .. "6.0"
};

extern const TMultiplierSetting MultiplierSettings[8];

// Ten times x, rounded to nearest with ties to even. Valid is false when the
// product is not finite or does not fit a signed 32-bit integer.
struct TTenths {
  bool Valid;
  int32_t Value;
};

TTenths TenthsOf(float x);
const TMultiplierSetting *SettingByTenths(int32_t tenths);
const TMultiplierSetting *SettingByIndex(unsigned index);
const TMultiplierSetting *SettingByRatioCode(unsigned code);
unsigned RatioCodeOf(uint16_t portValue);
