// A boot file's new bytes: the suite's old lines taken out, the new ones
// put in at their places, and every other byte as it was, the line ends,
// a last line without one and a trailing Ctrl-Z included. Portable.
#pragma once

#include <stdint.h>

#include "setup/boot_text.h"

namespace boot {

constexpr uint8_t kMaxInsertions = 8;

// A new line, Prefix then Body, put in before the line that starts at
// offset At (or at the end of the lines).
struct TInsertion {
  uint16_t At;
  TSpan Prefix, Body;
};

struct TEdit {
  bool Config; // which of the suite's lines go: DEVICE= lines or commands
  uint8_t Count;
  TInsertion Lines[kMaxInsertions];
};

// A line added (its number in the new file) or removed (its number in the
// old one), for the plan.
struct TChange {
  bool Added;
  uint16_t Line;
  TSpan Prefix, Text;
};

struct TOutput {
  char *Bytes;
  uint16_t Capacity, Length;
  bool Overflow; // the new bytes did not fit
  uint8_t ChangeCount;
  TChange Changes[kMaxInsertions * 2];
};

void Render(const TText &old, const TEdit &edit, TOutput *out);

} // namespace boot
