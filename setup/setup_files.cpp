// The safe replacement of a boot file: every check first, then the new
// bytes into a temporary file beside it, checked as written; the old file
// renamed to its backup, the temporary one to the old name, the
// attributes given back; then a read-back. A failure before the renames
// leaves every file as it was.
#include "platform/platform.h"
#include "setup/report.h"
#include "setup/setup.h"

namespace {

constexpr uint8_t kReadOnly = 0x01;
// Read-only, hidden and system: DOS may refuse to rename a file that has
// them, so they are taken off for the change and given back after it.
constexpr uint8_t kKeptAttributes = 0x07;
// DOS's codes of a full disk (a short write) and a write fault.
constexpr uint16_t kDiskFull = 39, kWriteFault = 29;

char sBytes[10240];
boot::TOutput sOutput;

// path's folder, up to and with its last backslash, then name.
void PathBeside(const char *path, const char *name, char *out) {
  char *folder = out;
  for (char *end = Append(out, path); out < end; ++out)
    if (*out == '\\')
      folder = out + 1;
  Append(folder, name);
}

// The first free name of the file's backup series, NAME.Z00 to NAME.Z99.
// A rename cannot overwrite, and an older backup must never go.
bool PickBackup(TBootFile &file) {
  char *end = Append(file.Backup, file.Path), *dot = end;
  for (char *c = file.Backup; c < end; ++c)
    if (*c == '.')
      dot = c;
    else if (*c == '\\')
      dot = end;
  Append(dot, ".Z00");
  for (uint8_t n = 0; n < 100; ++n) {
    dot[2] = (char)('0' + n / 10);
    dot[3] = (char)('0' + n % 10);
    uint8_t attributes;
    if (platform::GetAttributes(file.Backup, &attributes) == 2)
      return true;
  }
  return false;
}

// Under /U a file that held nothing but the suite's lines goes to its
// backup and is not written again.
bool Emptied(const TBootFile &file) {
  return file.Exists && RenderFile(file).Length == 0;
}

// The new bytes into the temporary file; a short write is a full disk.
uint16_t WriteTemporary(const TBootFile &file) {
  const boot::TOutput &out = RenderFile(file);
  platform::THandle handle;
  if (uint16_t error = platform::CreateFile(file.Temp, &handle))
    return error;
  uint16_t error = platform::WriteAll(handle, out.Bytes, out.Length);
  uint16_t closed = platform::CloseFile(handle);
  return error ? error : closed;
}

// After a failure no temporary file may stay behind; one never made
// costs a refused delete.
void DeleteTemporaries() {
  for (uint8_t i = 0; i < FileCount; ++i)
    if (Files[i].Changes)
      platform::DeleteFile(Files[i].Temp);
}

// The file as it is on the disk now against the bytes meant for it.
bool ReadsBack(const TBootFile &file) {
  const boot::TOutput &out = RenderFile(file);
  platform::THandle handle;
  if (platform::OpenForRead(file.Path, &handle))
    return false;
  char chunk[256];
  uint16_t at = 0, error = 0;
  bool same = true;
  while (size_t n = platform::ReadFile(handle, chunk, sizeof chunk, &error)) {
    same = same && at + n <= out.Length &&
           !__builtin_memcmp(chunk, out.Bytes + at, n);
    at = (uint16_t)(at + n);
  }
  platform::CloseFile(handle);
  return same && !error && at == out.Length;
}

// What became of a file, with the backup's name where there is one.
void ReportChange(const TBootFile &file, const char *what) {
  Put(file.Path);
  Put(what);
  if (file.Exists) {
    Put("; the old one is ");
    Put(file.Backup);
  }
  Show();
}

// Puts the old file back where the new one could not go.
int Undo(const TBootFile &file, uint16_t error) {
  if (file.Exists) {
    platform::RenameFile(file.Backup, file.Path);
    platform::SetAttributes(file.Path, file.Attributes);
  }
  DeleteTemporaries();
  return FailFile(file.Path, error);
}

} // namespace

const boot::TOutput &RenderFile(const TBootFile &file) {
  sOutput.Bytes = sBytes;
  sOutput.Capacity = sizeof sBytes;
  boot::Render(file.Old, file.Edit, &sOutput);
  return sOutput;
}

int FailFile(const char *path, uint16_t error) {
  // The DOS errors a user can mend, each with its text, side by side.
  static const uint8_t kCodes[] = {2, 3, 4, 5, kNoRoom, kWriteFault, kDiskFull};
  static const char *const kTexts[] = {
      "file not found",  "drive or path not found",  "too many open files",
      "access denied",   "too large to change here", "write fault",
      "the disk is full"};
  Put(path);
  Put(": ");
  uint8_t i = 0;
  while (i < sizeof kCodes && kCodes[i] != error)
    ++i;
  if (i < sizeof kCodes) {
    Put(kTexts[i]);
  } else {
    Put("DOS error ");
    PutNumber(error);
  }
  Say("; nothing changed.");
  return kFileError;
}

int ApplyChanges(bool readOnlyConsent) {
  static const char kTemporary[] = "ZARMOSE0.$$$";
  char temporary[sizeof kTemporary];
  Append(temporary, kTemporary);
  for (TBootFile *each = Files; each < Files + FileCount; ++each) {
    TBootFile &file = *each;
    if (!file.Changes)
      continue;
    // A file made afresh has nothing to keep and no attributes.
    const char *refusal = nullptr;
    if (file.Exists && (file.Attributes & kReadOnly) && !readOnlyConsent)
      refusal = ": read-only; ZARMOSET /R changes it all the same";
    else if (file.Exists && !PickBackup(file))
      refusal = ": every backup name from .Z00 to .Z99 is taken";
    if (refusal) {
      Put(file.Path);
      Put(refusal);
      Say(". Nothing changed.");
      return kRefused;
    }
    temporary[7] = (char)('0' + (each - Files));
    PathBeside(file.Path, temporary, file.Temp);
  }
  for (const TBootFile *file = Files; file < Files + FileCount; ++file)
    if (file->Changes && !Emptied(*file))
      if (uint16_t error = WriteTemporary(*file)) {
        DeleteTemporaries();
        return FailFile(file->Path, error);
      }
  for (const TBootFile *each = Files; each < Files + FileCount; ++each) {
    const TBootFile &file = *each;
    if (!file.Changes)
      continue;
    bool emptied = Emptied(file);
    if (file.Exists) {
      if (file.Attributes & kKeptAttributes)
        platform::SetAttributes(file.Path, file.Attributes & ~kKeptAttributes);
      if (uint16_t error = platform::RenameFile(file.Path, file.Backup)) {
        platform::SetAttributes(file.Path, file.Attributes);
        DeleteTemporaries();
        return FailFile(file.Path, error);
      }
      platform::SetAttributes(file.Backup, file.Attributes);
    }
    if (!emptied) {
      if (uint16_t error = platform::RenameFile(file.Temp, file.Path))
        return Undo(file, error);
      if (file.Attributes & kKeptAttributes)
        platform::SetAttributes(file.Path, file.Attributes);
    }
    ReportChange(file, emptied       ? ": taken away"
                       : file.Exists ? ": changed"
                                     : ": made");
  }
  for (const TBootFile *each = Files; each < Files + FileCount; ++each) {
    const TBootFile &file = *each;
    if (file.Changes && !Emptied(file) && !ReadsBack(file)) {
      ReportChange(file, ": changed, but it reads back wrong");
      return kReadBack;
    }
  }
  return kDone;
}
