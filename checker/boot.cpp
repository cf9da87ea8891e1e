#include "checker/boot.h"

#include "checker/line.h"
#include "setup/boot_reader.h"

// The boot files' bytes: the configuration file, then each start-up file
// in turn after it; a longer file is read as far as it fits.
static char sBytes[16384];
static boot::TBootFiles sBoot;

// Reads a file as far as it fits; false where it cannot be opened, which
// the line shows as missing.
static bool ReadWhole(const char *path, char *buffer, uint16_t capacity,
                      uint16_t *length) {
  platform::THandle handle;
  *length = 0;
  if (platform::OpenForRead(path, &handle))
    return false;
  uint16_t error;
  *length = (uint16_t)platform::ReadFile(handle, buffer, capacity, &error);
  platform::CloseFile(handle);
  return true;
}

// Writes one file of the boot under the label, or under the one above it:
// the line that starts the program in it, that none does, or that the
// file is missing.
static void ReportFile(bool first, const char *path, bool exists, uint16_t line,
                       const char *program) {
  Say(first ? BOOT : "\t");
  // Each format takes the arguments it names, in this order, and leaves
  // the rest.
  Say(!exists ? TEXT ": missing" CRLF
      : line  ? TEXT ": " TEXT " at line " DECIMAL CRLF
              : TEXT ": no " TEXT CRLF,
      path, program, line);
}

// Writes the Boot line and notes for the verdict whether the boot files
// start either ZARMOINI.
void ReportBoot(TStatus *status) {
  platform::TDosVersion version = platform::DosVersion();
  boot::ReadBootFiles(platform::BootDrive(),
                      {version.Oem, version.Major, version.Minor}, ReadWhole,
                      sBytes, sizeof sBytes, &sBoot);
  const boot::TConfig &config = sBoot.Config;
  ReportFile(true, config.Path, sBoot.ConfigExists, config.SysLine,
             "ZARMOINI.SYS");
  status->BootLoadsSys = config.SysLine;
  for (uint8_t i = 0; i < config.StartupCount; ++i) {
    ReportFile(false, config.Startups[i].Path, sBoot.StartupExists[i],
               sBoot.ComLine[i], "ZARMOINI.COM");
    status->BootStartsCom = status->BootStartsCom || sBoot.ComLine[i];
  }
}
