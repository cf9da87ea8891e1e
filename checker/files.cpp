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
static FileState ReadBases(const TPatchTarget &row, uint16_t bases[2]) {
  platform::THandle handle;
  if (platform::OpenForReading(PathOf(row.InputName), &handle))
    return FileState::Missing;
  FileState state = FileState::Read;
  for (uint8_t k = 0; k < row.PointCount; ++k) {
    uint16_t word, error;
    if (platform::SeekFile(handle, row.Points[k].Offset) ||
        platform::ReadFile(handle, &word, 2, &error) != 2)
      state = FileState::Short;
    bases[k] = word - row.Points[k].Addend;
  }
  platform::CloseFile(handle);
  return state;
}

void ReadFiles(TFiles *files) {
  sFolder = (uint8_t)platform::ProgramFolder(sPath, sizeof sPath - 13);
  files->Reference = ZARMO_IO_BASE;
  files->Found = false;
  files->Agree = true;
  for (uint8_t r = 0; r < kPatchTargets; ++r) {
    const TPatchTarget &row = PatchTable[r];
    uint16_t bases[2];
    FileState state = ReadBases(row, bases);
    files->State[r] = state;
    files->Base[r] = bases[0];
    if (state != FileState::Read)
      continue;
    uint16_t first = files->Found ? files->Reference : bases[0];
    for (uint8_t k = 0; k < row.PointCount; ++k)
      if (bases[k] != first)
        files->Agree = false;
    if (!files->Found || r == kZarmowRow)
      files->Reference = bases[0];
    files->Found = true;
  }
}

void ReportFiles(const TFiles &files) {
  Say(FILES);
  for (uint8_t r = 0; r < kPatchTargets; ++r) {
    const char *name = PathOf(PatchTable[r].InputName) + sFolder;
    const char *separator = r ? ", " : "";
    if (files.State[r] == FileState::Read)
      Say(TEXT TEXT " " HEX4, separator, name, files.Base[r]);
    else
      Say(TEXT TEXT " " TEXT, separator, name,
          files.State[r] == FileState::Missing ? "missing" : "too short");
  }
  Say(CRLF);
}
