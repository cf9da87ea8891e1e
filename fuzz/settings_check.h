// These check the settings table's routines against the integer reference,
// for the sweep and the fuzz targets alike.
#pragma once

#include "core/settings.h"
#include "fuzz/tenths_reference.h"

// A mismatch tells what differs, the routine's answer and the reference's.
// What is null when they agree.
struct TMismatch {
  const char *What;
  long long Got, Want;
};

// Returns the index of the row a look-up returned, 0 for none, and -1 for a
// pointer that is not a row or a row whose tenths are not the ones asked
// for.
inline long long IndexOfRow(const TMultiplierSetting *row, int64_t tenths) {
  if (!row)
    return 0;
  if (row < MultiplierSettings || row >= MultiplierSettings + 8 ||
      row->Tenths != tenths)
    return -1;
  return row->Index;
}

// Checks SettingByTenths of any 32-bit tenths value.
inline TMismatch CheckLookUp(int32_t tenths) {
  const long long row = IndexOfRow(SettingByTenths(tenths), tenths);
  if (row != ReferenceSettingIndex(tenths))
    return {"SettingByTenths", row, ReferenceSettingIndex(tenths)};
  return {nullptr, 0, 0};
}

// Checks TenthsOf of x, then the look-up of its tenths when they are valid.
inline TMismatch CheckSelection(float x) {
  const TTenths got = TenthsOf(x);
  const TReferenceTenths want = ReferenceTenths(x);
  if (got.Valid != want.Valid)
    return {"TenthsOf valid", got.Valid, want.Valid};
  if (got.Valid && got.Value != want.Value)
    return {"TenthsOf value", got.Value, want.Value};
  if (got.Valid)
    return CheckLookUp(got.Value);
  return {nullptr, 0, 0};
}
