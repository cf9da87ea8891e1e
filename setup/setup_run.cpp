// The run: the options, what the machine and its boot files say, the plan
// with a reason for each line, and then, asked for, the change.
#include "core/io_base.h"
#include "core/multiplier_text.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "setup/report.h"
#include "setup/setup.h"
#include "zarmo/shipped.h"

TBootFile Files[kMaxFiles];
uint8_t FileCount;

namespace {

using boot::TSpan;

enum class TMode : uint8_t { Plan, Install, Uninstall };

struct {
  TMode Mode;
  bool ReadOnly, Force;
  const char *Multiplier; // the label of the setting /I M asks for
} Options;

boot::TKernel sKernel;
platform::Mode sManager;
boot::TConfig sConfig;
// What each start-up file holds, in the order of the configuration's
// start-up files. It lies here, not on the stack, as 16-bit code reaches a
// fixed address in fewer bytes.
boot::TBatch sBatches[boot::kMaxStartups];

// The old files' bytes, one after another.
char sPool[24576];
uint16_t sPoolUsed;

// The lines the suite adds, each naming a program beside this one.
char sFolder[boot::kPathLength];
char sCom[boot::kPathLength + 16], sWow[boot::kPathLength + 16],
    sSys[boot::kPathLength + 24];

const char kUsage[] =
    "ZARMOSET puts ZARMOINI into the boot files, or takes it out." CRLF CRLF
    "  ZARMOSET          shows what it would change, and why" CRLF
    "  ZARMOSET /I [M]   makes those changes; with M, ZARMOW M at boot" CRLF
    "  ZARMOSET /U       takes the suite's lines out again" CRLF
    "  /R                changes a read-only file too" CRLF
    "  /F                changes the files on another processor too" CRLF CRLF
    "Each file changed keeps a backup, NAME.Z00 to NAME.Z99." CRLF;

// Writes a text of several lines, such as the usage text, in one call.
void Print(const char *text) { platform::WriteOut(text, Length(text)); }

// A multiplier as any of the forms ZARMOW takes, given as its label.
bool ReadMultiplier(const TSpan &word) {
  float value;
  if (!ParseMultiplierText(word.Text, word.Length, &value))
    return false;
  TTenths tenths = TenthsOf(value);
  const TMultiplierSetting *setting =
      tenths.Valid ? SettingByTenths(tenths.Value) : nullptr;
  Options.Multiplier = setting ? setting->Label : nullptr;
  return setting;
}

// False for anything it does not know, which shows the usage text.
bool ReadOptions(const char *tail, size_t length, bool *usage) {
  TSpan rest = {tail, (uint16_t)length};
  TSpan word;
  // The switches are looked up in one table, as a test for each costs
  // more code than the loop.
  static const char kSwitches[][3] = {"/?", "/I", "/U", "/R", "/F"};
  for (boot::TakeWord(&rest, &word); word.Length;
       boot::TakeWord(&rest, &word)) {
    uint8_t k = 0;
    while (k < sizeof kSwitches / sizeof *kSwitches &&
           !boot::IsWord(word, kSwitches[k]))
      ++k;
    switch (k) {
    case 0:
      *usage = true;
      break;
    case 1:
      Options.Mode = TMode::Install;
      break;
    case 2:
      Options.Mode = TMode::Uninstall;
      break;
    case 3:
      Options.ReadOnly = true;
      break;
    case 4:
      Options.Force = true;
      break;
    default:
      if (Options.Mode != TMode::Install || Options.Multiplier ||
          !ReadMultiplier(word))
        return false;
    }
  }
  return !(Options.Multiplier && Options.Mode != TMode::Install);
}

// Reads a file into the pool; 0 when it was read or does not exist.
uint16_t Load(TBootFile &file) {
  platform::THandle handle;
  file.Old = {sPool + sPoolUsed, 0};
  uint16_t error = platform::OpenForRead(file.Path, &handle);
  file.Exists = !error;
  if (error)
    return error == 2 ? 0 : error;
  uint16_t room = (uint16_t)(sizeof sPool - sPoolUsed);
  file.Old.Length =
      (uint16_t)platform::ReadFile(handle, sPool + sPoolUsed, room, &error);
  platform::CloseFile(handle);
  if (!error && file.Old.Length == room)
    error = kNoRoom;
  sPoolUsed = (uint16_t)(sPoolUsed + file.Old.Length);
  return error ? error : platform::GetAttributes(file.Path, &file.Attributes);
}

// The base built into ZARMOINI.COM beside this program, at its patch
// table's offset: base + 1.
uint16_t ReadBase(uint16_t *base) {
  platform::THandle handle;
  if (uint16_t error = platform::OpenForRead(sCom, &handle))
    return error;
  uint8_t head[ZARMOINI_BASE_WORD + 2];
  uint16_t error;
  size_t got = platform::ReadFile(handle, head, sizeof head, &error);
  platform::CloseFile(handle);
  *base = (uint16_t)((head[ZARMOINI_BASE_WORD] | head[ZARMOINI_BASE_WORD + 1]
                                                     << 8) -
                     1);
  return error ? error : got < sizeof head ? 30 : 0; // 30: read fault
}

// The kernel's name and version, as "MS-DOS 6.22".
void PutKernel() {
  Put("Kernel:        ");
  Put(IsFreeDos(sKernel) ? "FreeDOS "
      : sKernel.Oem == 0 ? "PC DOS "
                         : "MS-DOS ");
  PutNumber(sKernel.Major);
  Put(".");
  PutNumber(sKernel.Minor / 10);
  PutNumber(sKernel.Minor % 10);
  if (!IsFreeDos(sKernel) && sKernel.Major >= 7)
    Put(", Windows 95, 98 or ME");
  Show();
}

// The menu choices that run a start-up file, by their numbers: FreeDOS's
// digits, or MS-DOS's MENUITEMs counted from 1.
void PutChoices(const boot::TConfig &config, boot::TChoices choices) {
  if ((choices & config.Menu) == config.Menu) {
    Put(", every choice");
    return;
  }
  Put(", choice");
  for (uint8_t c = 0; c < 16; ++c)
    if (choices & (1u << c)) {
      Put(" ");
      PutNumber(IsFreeDos(sKernel) ? c : (uint16_t)(c + 1));
    }
}

// The lines to add by hand, where the files cannot be changed with
// certainty.
int Refuse(const char *path, boot::TDoubt doubt, uint16_t line) {
  static const char *const kDoubts[] = {
      "", "longer than DOS takes", "a start-up file on another drive",
      "a menu ZARMOSET does not understand",
      "a shell that runs no start-up file (no /P)"};
  Put(path);
  Put(" line ");
  PutNumber(line);
  Put(": ");
  Put(kDoubts[(uint8_t)doubt]);
  Say(".");
  Put("Nothing changed. By hand, put ");
  Put(sCom);
  Show();
  Say("right after @ECHO OFF (or first) in each start-up file, and");
  Put("DEVICE=");
  Put(sFolder);
  Say("ZARMOINI.SYS right before the line of each");
  Say("memory manager that offers no VCPI.");
  return kRefused;
}

// Where DE00h refuses, the running manager's line is not known among
// several, so every one gets ZARMOINI.SYS, which works before any of them.
// The other choices' lines say it in their options.
bool OffersNoVcpi(const boot::TManager &manager) {
  return sManager == platform::Mode::NoVcpi || manager.NoVcpiByOptions;
}

// The start of a plan line about one line of the file.
void PutLine(uint16_t number) {
  Put("  line ");
  PutNumber(number);
  Put(": ");
}

// Why the configuration file needs a line before each manager, or none.
void ExplainManagers() {
  if (!sConfig.ManagerCount)
    Say("  No memory manager is loaded here, so no line is needed.");
  const boot::TManager *end = sConfig.Managers + sConfig.ManagerCount;
  for (const boot::TManager *each = sConfig.Managers; each < end; ++each) {
    const boot::TManager &m = *each;
    PutLine(m.Line);
    Put(m.Name);
    Say(m.NoVcpiByOptions ? " offers no VCPI, by its options."
        : OffersNoVcpi(m) ? " may be the one running, which offers no VCPI."
                          : " offers VCPI, so no line is needed before it.");
  }
}

// The lines the change adds, taken out or put in, file by file, each with
// its reason; whether any file changes.
bool ShowPlan() {
  bool any = false;
  for (TBootFile *each = Files; each < Files + FileCount; ++each) {
    TBootFile &file = *each;
    const boot::TOutput &out = RenderFile(file);
    file.Changes = out.Length != file.Old.Length ||
                   __builtin_memcmp(out.Bytes, file.Old.Bytes, out.Length);
    Put(file.Path);
    Say(file.Changes ? ":" : ": no change.");
    if (each == Files && Options.Mode != TMode::Uninstall)
      ExplainManagers();
    any = any || file.Changes;
    for (uint8_t k = 0; file.Changes && k < out.ChangeCount; ++k) {
      const boot::TChange &change = out.Changes[k];
      PutLine(change.Line);
      Put(change.Added ? "add " : "remove ");
      Put(change.Prefix);
      Put(change.Text);
      Show();
      Say(!change.Added ? Options.Mode == TMode::Uninstall
                              ? "    /U takes the suite's lines out."
                              : "    The new line replaces it."
          : change.Text.Text == sCom
              ? "    Right after @ECHO OFF (or first): every choice runs it, "
                "before Windows."
          : change.Text.Text == sWow
              ? "    It starts the machine at that multiplier."
              : "    It switches the block on before that manager starts.");
    }
  }
  return any;
}

// Adds one of the suite's lines to a file's edit: the prefix, then the
// line, put in before offset at.
void AddLine(boot::TEdit &edit, uint16_t at, const TSpan &prefix,
             const char *line) {
  edit.Lines[edit.Count++] = {at, prefix, {line, Length(line)}};
}

// The suite's lines for each file: ZARMOINI.COM, and ZARMOW M, right after
// a leading @ECHO OFF of each start-up file; ZARMOINI.SYS right before
// each manager that offers no VCPI, with that line's prefix.
void PlanEdits() {
  if (Options.Mode == TMode::Uninstall)
    return;
  for (uint8_t i = 0; i < sConfig.ManagerCount; ++i) {
    const boot::TManager &m = sConfig.Managers[i];
    if (OffersNoVcpi(m) && Files[0].Edit.Count < boot::kMaxInsertions)
      AddLine(Files[0].Edit, m.Start, m.Prefix, sSys);
  }
  for (uint8_t i = 1; i < FileCount; ++i) {
    uint16_t at = sBatches[i - 1].InsertAt;
    AddLine(Files[i].Edit, at, {sCom, 0}, sCom);
    if (Options.Multiplier)
      AddLine(Files[i].Edit, at, {sWow, 0}, sWow);
  }
}

// The folder this program lies in, and the lines naming the programs
// beside it.
bool FindFolder() {
  size_t length = platform::ProgramFolder(sFolder, sizeof sFolder);
  if (!length)
    return false;
  sFolder[length] = 0;
  Append(Append(sCom, sFolder), "ZARMOINI.COM");
  return true;
}

// ZARMOW with the multiplier asked for, and ZARMOINI.SYS with the base
// where it is not the shipped one, which the driver takes as its default.
void ComposeLines(uint16_t base) {
  if (Options.Multiplier)
    Append(Append(Append(sWow, sFolder), "ZARMOW.EXE "), Options.Multiplier);
  char *end = Append(Append(Append(sSys, "DEVICE="), sFolder), "ZARMOINI.SYS");
  if (base != ZARMO_IO_BASE) {
    char hex[6] = {' '};
    WriteIoBase(base, hex + 1);
    Append(end, hex);
  }
}

// The machine, the kernel, the memory manager and the files they run. The
// managers are named in platform::Mode's order from Real; a refused switch
// to level 0 shows only to a program that tries one, which this one never
// does.
void ShowMachine(char drive, bool k6) {
  static const char *const kManagers[] = {
      "none: real mode", "one that offers VCPI", "one that offers VCPI",
      "one that offers no VCPI", "Windows (a DOS box)"};
  Put("Boot drive:    ");
  char letter[3] = {drive, ':'};
  Say(letter);
  PutKernel();
  Put("Processor:     ");
  Say(k6 ? "a K6-2+ or K6-III+" : "not a K6-2+ or K6-III+");
  Put("Manager:       ");
  Say(kManagers[(uint8_t)sManager - 1]);
}

} // namespace

int RunSetup(const char *tail, size_t length) {
  bool usage = false;
  if (!ReadOptions(tail, length, &usage) || usage) {
    Print(kUsage);
    return usage ? kDone : kRefused;
  }
  if (!FindFolder()) {
    Say("ZARMOSET: DOS gave no path of this program; nothing changed.");
    return kRefused;
  }
  char drive = platform::BootDrive();
  platform::TDosVersion version = platform::DosVersion();
  sKernel = {version.Oem, version.Major, version.Minor};
  sManager = platform::FindMode();
  bool k6 = platform::IsK6Plus();
  ShowMachine(drive, k6);

  TBootFile &config = Files[0];
  FileCount = 1;
  config.Edit.Config = true;
  boot::ConfigPath(drive, sKernel, true, config.Path);
  uint16_t error = Load(config);
  if (!error && !config.Exists) {
    boot::ConfigPath(drive, sKernel, false, config.Path);
    error = Load(config);
  }
  if (error)
    return FailFile(config.Path, error);
  boot::ReadConfig(config.Old, drive, sKernel, &sConfig);
  Put("Configuration: ");
  Put(config.Path);
  Say(config.Exists ? "" : ", none yet");
  for (uint8_t i = 0; i < sConfig.StartupCount; ++i) {
    TBootFile &file = Files[FileCount++];
    Append(file.Path, sConfig.Startups[i].Path);
    if ((error = Load(file)))
      return FailFile(file.Path, error);
    boot::ReadBatch(file.Old, &sBatches[i]);
    Put("Start-up file: ");
    Put(file.Path);
    PutChoices(sConfig, sConfig.Startups[i].Choices);
    Say(file.Exists ? "" : ", none yet");
  }
  if (sConfig.Doubt != boot::TDoubt::None)
    return Refuse(config.Path, sConfig.Doubt, sConfig.DoubtLine);
  for (uint8_t i = 0; i < sConfig.StartupCount; ++i)
    if (sBatches[i].Doubt != boot::TDoubt::None)
      return Refuse(Files[i + 1].Path, sBatches[i].Doubt,
                    sBatches[i].DoubtLine);
  if (Options.Mode != TMode::Uninstall) {
    uint16_t base;
    if ((error = ReadBase(&base)))
      return FailFile(sCom, error);
    ComposeLines(base);
  }
  PlanEdits();
  for (const TBootFile *file = Files; file < Files + FileCount; ++file)
    if (RenderFile(*file).Overflow)
      return FailFile(file->Path, kNoRoom);
  if (!ShowPlan()) {
    Say("Nothing to change.");
    return kDone;
  }
  if (Options.Mode == TMode::Plan) {
    Say("ZARMOSET /I makes these changes.");
    return kDone;
  }
  if (!k6 && !Options.Force) {
    Say("This is not a K6-2+ or K6-III+, where the suite changes nothing:");
    Say("nothing changed. /F changes the files all the same.");
    return kRefused;
  }
  return ApplyChanges(Options.ReadOnly);
}
