#include "checker/files.h"

#include "checker/line.h"
#include "platform/platform.h"
#include "zarmo/shipped.h"

// The folder of the status tool and a file name after it, upper-cased as
// the manual writes it.
static char sPath[80 + 13];
static uint8_t sFolder;

// The table's rows are zarmoini, zarmow and zarmowin, in this order.
constexpr uint8_t kZarmowRow = 1;

static const char *PathOf(const char *name) {
  uint8_t at = sFolder;
  do
    sPath[at++] = *name >= 'a' ? *name - ('a' - 'A') : *name;
  while (*name++);
  return sPath;
}

// The base that each patch point's word gives: the word less its addend.
static uint16_t sBases[2];

static FileState ReadBases(const TPatchTarget &row) {
  platform::THandle handle;
  if (platform::OpenForReading(PathOf(row.InputName), &handle))
    return FileState::Missing;
  FileState state = FileState::Read;
  for (uint8_t k = 0; k < row.PointCount; ++k) {
    static uint16_t word, error;
    if (platform::SeekFile(handle, row.Points[k].Offset) ||
        platform::ReadFile(handle, &word, 2, &error) != 2)
      state = FileState::Short;
    sBases[k] = word - row.Points[k].Addend;
  }
  platform::CloseFile(handle);
  return state;
}

TFiles Files;

void ReadFiles() {
  sFolder = (uint8_t)platform::ProgramFolder(sPath, sizeof sPath - 13);
  Files.Reference = ZARMO_IO_BASE;
  Files.Agree = true;
  for (uint8_t r = 0; r < kPatchTargets; ++r) {
    const TPatchTarget &row = PatchTable[r];
    FileState state = ReadBases(row);
    Files.State[r] = state;
    Files.Base[r] = sBases[0];
    if (state != FileState::Read)
      continue;
    if (!Files.Found)
      Files.Reference = sBases[0];
    for (uint8_t k = 0; k < row.PointCount; ++k)
      if (sBases[k] != Files.Reference)
        Files.Agree = false;
    if (r == kZarmowRow)
      Files.Reference = sBases[0];
    Files.Found = true;
  }
}

void ReportFiles() {
  Say(FILES);
  for (uint8_t r = 0; r < kPatchTargets; ++r) {
    const char *name = PathOf(PatchTable[r].InputName) + sFolder;
    const char *separator = r ? ", " : "";
    if (Files.State[r] == FileState::Read)
      Say(TEXT TEXT " " HEX4, separator, name, Files.Base[r]);
    else
      Say(TEXT TEXT " " TEXT, separator, name,
          Files.State[r] == FileState::Missing ? "missing" : "too short");
  }
  Say(CRLF);
}
