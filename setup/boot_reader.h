// What DOS runs at start: which configuration file the running kernel
// reads, which start-up batch file each of its menu choices runs, where
// the memory managers are loaded, and where the suite's own lines stand.
// Portable: the caller reads the files. A status tool needs only
// ReadBootFiles; the planner's own findings are in boot_plan.h.
#pragma once

#include <stdint.h>

#include "setup/boot_text.h"

namespace boot {

constexpr uint8_t kPathLength = 68;
constexpr uint8_t kMaxStartups = 4;
constexpr uint8_t kMaxManagers = 8;

// The kernel as INT 21h AH=30h reports it: the OEM number in BH, the
// version in AL and AH.
struct TKernel {
  uint8_t Oem, Major, Minor;
};
constexpr uint8_t kFreeDosOem = 0xFD;

// Why the lines to add cannot be placed with certainty; the line that
// raised the doubt comes with it.
enum class TDoubt : uint8_t {
  None,
  LongLine,    // longer than DOS takes
  OtherDrive,  // a start-up file on another drive than the boot drive
  UnknownMenu, // a menu this reader does not understand
  NoStartup,   // a shell that runs no start-up file
};

// Menu choices, one bit each: MS-DOS's MENUITEMs in order, FreeDOS's by
// their digit; bit 0 alone where there is no menu.
using TChoices = uint16_t;
constexpr TChoices kEveryChoice = 0xFFFF;

struct TStartup {
  char Path[kPathLength]; // upper case, with its drive
  TChoices Choices;       // the choices whose shell runs it
};

// A memory manager's DEVICE= line.
struct TManager {
  uint16_t Line, Start; // its number and offset in the file
  TSpan Prefix;         // FreeDOS's digits and "?" before it
  TSpan Name;           // the driver's file name, as written
  TChoices Choices;
  bool NoVcpiByOptions; // its options switch VCPI off
};

struct TConfig {
  char Path[kPathLength];
  TChoices Menu; // every choice the file has
  uint8_t StartupCount, ManagerCount;
  TStartup Startups[kMaxStartups];
  TManager Managers[kMaxManagers];
  uint16_t SysLine; // the first ZARMOINI.SYS line, 0 for none
  TDoubt Doubt;
  uint16_t DoubtLine;
};

// A configuration line taken apart: FreeDOS's prefix, the name before the
// "=" (a block's name for a [NAME] line) and the value after it.
struct TStatement {
  TSpan Prefix, Name, Value;
  bool Header;
};
void Parse(const TSpan &line, TStatement *statement);

// The driver a DEVICE= or DEVICEHIGH= line loads, past DEVICEHIGH's own
// options, into driver; options then holds the driver's. Empty for any
// other line.
void DriverOf(const TStatement &statement, TSpan *driver, TSpan *options);

// The configuration file the kernel reads: FreeDOS's own FDCONFIG.SYS
// where it exists, CONFIG.SYS otherwise and for every other kernel.
void ConfigPath(char drive, TKernel kernel, bool fdconfigExists, char *path);
bool IsFreeDos(TKernel kernel);

// What the planner adds to the reading of a configuration file; a status
// tool passes none. Statement sees each line that is not a block's name,
// with the menu choices that run it; Doubt hears of each line that leaves
// the reader unsure, in the order the reader meets them.
struct TReadHooks {
  void (*Statement)(TConfig *config, const TLine &line,
                    const TStatement &statement, TChoices choices);
  void (*Doubt)(TConfig *config, TDoubt doubt, uint16_t line);
};

// The menu, the start-up file of each choice and the ZARMOINI.SYS line.
void ReadStartupFiles(const TText &text, char drive, TKernel kernel,
                      TConfig *config, const TReadHooks *hooks);

// The first line of a batch file that runs ZARMOINI.COM, 0 for none.
uint16_t ComLineOf(const TText &text);

// Whether a line runs one of the suite's programs: in a configuration file
// a DEVICE= line, in a batch file a command.
bool IsSuiteLine(const TSpan &line, bool config);

// Reads a whole file into buffer; false with length 0 when it does not
// exist.
using TReadFile = bool (*)(const char *path, char *buffer, uint16_t capacity,
                           uint16_t *length);

// What a status tool reports: the configuration file, the start-up files
// with the line that runs ZARMOINI.COM in each (0: none), and the
// ZARMOINI.SYS line (0: none); which of the files exist. The spans point
// into buffer.
struct TBootFiles {
  TConfig Config;
  uint16_t ComLine[kMaxStartups];
  bool ConfigExists;
  bool StartupExists[kMaxStartups];
};
void ReadBootFiles(char drive, TKernel kernel, TReadFile read, char *buffer,
                   uint16_t capacity, TBootFiles *files);

} // namespace boot
