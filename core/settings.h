// This holds the eight multiplier settings and every conversion between
// their forms.
#pragma once

#include <stdint.h>

// One row holds every form of a setting, so that each conversion is a
// look-up instead of arithmetic on the processor's codes.
struct TMultiplierSetting {
  float Multiplier;
  uint16_t ControlWord; // 0x1200 | code << 5 | 0x0A
  int16_t Tenths;
  uint8_t Index;     // 1..8, ascending multiplier
  uint8_t RatioCode; // bits 7..5 of the control port value
  char Label[4];     // "2.0" .. "6.0"
};

// The rows are in ascending multiplier order, so that row i - 1 is setting
// index i.
extern const TMultiplierSetting MultiplierSettings[8];

// Ten times x, rounded to nearest with ties to even. Valid is false when the
// product is not finite or does not fit a signed 32-bit integer.
struct TTenths {
  bool Valid;
  int32_t Value;
};

TTenths TenthsOf(float x);
// These find the setting whose tenths or index match, or return null when
// none does.
const TMultiplierSetting *SettingByTenths(int32_t tenths);
const TMultiplierSetting *SettingByIndex(unsigned index);
// Every ratio code 0..7 names a setting, so this never returns null; bits
// above the code are ignored.
const TMultiplierSetting *SettingByRatioCode(unsigned code);
// Takes the ratio code from bits 7..5 of a control port value.
unsigned RatioCodeOf(uint16_t portValue);
