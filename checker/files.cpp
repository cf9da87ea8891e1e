#include "checker/files.h"

#include "checker/line.h"
#include "zarmo/shipped.h"

// The path holds the status tool's folder and a file name after it,
// upper-cased as the manual writes it; sFolder is the folder's length.
static char sPath[80 + 13];
static uint8_t sFolder;

// The table's rows are zarmoini, zarmow and zarmowin, in this order.
constexpr uint8_t kZarmowRow = 1;

// Puts the name after the folder and returns the whole path.
static const char *PathOf(const char *name) {
  uint8_t at = sFolder;
  do
    sPath[at++] = *name >= 'a' ? *name - ('a' - 'A') : *name;
  while (*name++);
  return sPath;
}

// Counts a base against the reference, which is ZARMOW.EXE's base once it
// was read and the first one read before: the files agree while every base
// is the same. This routine and ReadBases stay out of the row loop, which
// inlined would run short of registers and grow by a tenth.
__attribute__((noinline)) static void CountBase(TFiles *files, uint16_t base) {
  if (!files->Found)
    files->Reference = base;
  files->Found = true;
  if (base != files->Reference)
    files->Agree = false;
  if (OnSystemBoard(base)) {
    files->HasLowBase = true;
    files->LowBase = base;
  }
}

static uint16_t sBases[2];

// Reads the word at each of the row's patch points; the word less the
// point's addend is a base, kept in sBases.
__attribute__((noinline)) static FileState ReadBases(const TPatchTarget &row) {
  platform::THandle handle;
  if (platform::OpenForRead(PathOf(row.InputName), &handle))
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

// Reads every row's file in the tool's own folder. A file too short for a
// point gives no base that counts.
void ReadFiles(TFiles *files) {
  // Where DOS gives no path, or one longer than 80, the files are looked
  // for in the current directory.
  sFolder = (uint8_t)platform::ProgramFolder(sPath, sizeof sPath - 13);
  files->Reference = ZARMO_IO_BASE;
  files->Agree = true;
  for (uint8_t r = 0; r < kPatchTargets; ++r) {
    const TPatchTarget &row = PatchTable[r];
    FileState state = files->State[r] = ReadBases(row);
    files->Base[r] = sBases[0];
    if (state != FileState::Read)
      continue;
    for (uint8_t k = 0; k < row.PointCount; ++k)
      CountBase(files, sBases[k]);
    if (r == kZarmowRow)
      files->Reference = sBases[0];
  }
}

// Writes each file with its base, or why it has none. A base below
// kLowestIoBase is named again under them, since the verdict turns on it.
void ReportFiles(TStatus *status) {
  const TFiles &files = status->Files;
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
  if (files.HasLowBase)
    Say("\t" HEX4 " lies below " HEX4 ", among the system board's ports" CRLF,
        files.LowBase, kLowestIoBase);
}
