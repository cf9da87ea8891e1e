#include "patcher/patch_table.h"

#include "zarmo/shipped.h"

// Each row follows the build of its target: zarmoini keeps base + 1 (the
// register's enable bit) once, zarmow and zarmowin the control port in their
// two port routines. The builds place the words where these offsets say.
// The control port's offset from the base is fixed, so the patch keeps it.
constexpr uint16_t kPort = ZARMO_CONTROL_PORT - ZARMO_IO_BASE;

const TPatchTarget PatchTable[kPatchTargets] = {
    {"zarmoini.com", "zarmoini.co_", 1, {{ZARMOINI_BASE_WORD, 1}}},
    {"zarmow.exe",
     "zarmow.ex_",
     2,
     {{ZARMOW_OUT_WORD, kPort}, {ZARMOW_IN_WORD, kPort}}},
    {"zarmowin.exe",
     "zarmowin.ex_",
     2,
     {{ZARMOWIN_OUT_WORD, kPort}, {ZARMOWIN_IN_WORD, kPort}}},
};

// Copies block by block. A block never ends inside a patch point, so a
// point is either wholly in a block or, at a short input, the place where
// the output stops: the output then holds exactly the bytes a byte-by-byte
// copy would have written before its failing read.
uint16_t CopyWithPatches(platform::THandle input, platform::THandle output,
                         const TPatchTarget &row, uint16_t base) {
  size_t capacity;
  uint8_t *buffer = platform::CopyBuffer(&capacity);
  uint32_t position = 0;
  uint8_t next = 0; // the first point not yet in a block
  for (;;) {
    uint32_t want = capacity;
    for (uint8_t k = next; k < row.PointCount; ++k) {
      uint32_t offset = row.Points[k].Offset;
      if (offset + 2 > position + want) {
        if (offset < position + want)
          want = offset - position;
        break;
      }
    }
    uint16_t error;
    uint32_t got = platform::ReadFile(input, buffer, want, &error);
    if (error)
      return error;
    uint32_t end = position + got, keep = got;
    for (; next < row.PointCount; ++next) {
      const TPatchPoint &point = row.Points[next];
      if (point.Offset >= end)
        break;
      if (point.Offset + 2 > end) {
        keep = point.Offset - position;
        break;
      }
      uint16_t word = base + point.Addend;
      buffer[point.Offset - position] = (uint8_t)word;
      buffer[point.Offset - position + 1] = (uint8_t)(word >> 8);
    }
    if (keep && platform::WriteFile(output, buffer, keep) != keep)
      return kWriteFailed;
    position = end;
    if (got < want) {
      if (next < row.PointCount)
        return kReadPastEnd;
      return platform::CloseFile(output);
    }
  }
}
