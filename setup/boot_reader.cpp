#include "setup/boot_reader.h"

#include "zarmo/shipped.h"

namespace boot {

namespace {

constexpr uint8_t kMaxBlocks = 16;
constexpr uint8_t kMaxChoices = 16;

// A configuration line taken apart: FreeDOS's prefix, the name before the
// "=" (a block's name for a [NAME] line) and the value after it.
struct TStatement {
  TSpan Prefix, Name, Value;
  bool Header;
};

// The span past its first count characters.
TSpan Skip(const TSpan &span, uint16_t count) {
  return {span.Text + count, (uint16_t)(span.Length - count)};
}

// Whether the span's first character is c.
bool StartsWith(const TSpan &span, char c) {
  return span.Length && *span.Text == c;
}

// Takes a line apart; "!" and FreeDOS's "?" after the name (which asks at
// boot) change nothing of what the line does when it runs.
TStatement Parse(const TSpan &line) {
  TStatement s = {};
  TSpan rest = SkipBlanks(line);
  if (StartsWith(rest, '!'))
    rest = Skip(rest, 1);
  uint16_t digits = 0;
  while (digits < rest.Length && rest.Text[digits] >= '0' &&
         rest.Text[digits] <= '9')
    ++digits;
  if (digits < rest.Length && rest.Text[digits] == '?') {
    s.Prefix = {rest.Text, (uint16_t)(digits + 1)};
    rest = Skip(rest, digits + 1);
  }
  if (StartsWith(rest, '[')) {
    rest = Skip(rest, 1);
    s.Header = true;
    s.Name = TakeWord(&rest, "]");
    return s;
  }
  s.Name = TakeWord(&rest, "=?");
  rest = SkipBlanks(rest);
  if (StartsWith(rest, '?'))
    rest = SkipBlanks(Skip(rest, 1));
  if (StartsWith(rest, '='))
    rest = Skip(rest, 1);
  s.Value = SkipBlanks(rest);
  return s;
}

// The driver a DEVICE= or DEVICEHIGH= line loads, past DEVICEHIGH's own
// options; options then holds the driver's. Empty for any other line.
TSpan DriverOf(const TStatement &s, TSpan *options) {
  TSpan rest = s.Value;
  if (!IsWord(s.Name, "DEVICE") && !IsWord(s.Name, "DEVICEHIGH"))
    return {rest.Text, 0};
  for (;;) {
    rest = SkipBlanks(rest);
    if (StartsWith(rest, '=')) {
      rest = Skip(rest, 1);
      continue;
    }
    TSpan word = TakeWord(&rest, "=");
    if (!StartsWith(word, '/')) {
      *options = rest;
      return word;
    }
  }
}

// The program a batch line starts, past "@" and LOADHIGH with its options.
TSpan CommandOf(const TSpan &line) {
  TSpan rest = SkipBlanks(line);
  if (StartsWith(rest, '@'))
    rest = Skip(rest, 1);
  TSpan word = TakeWord(&rest);
  if (IsWord(word, "LH") || IsWord(word, "LOADHIGH"))
    do
      word = TakeWord(&rest);
    while (StartsWith(word, '/'));
  return word;
}

// Whether a driver's options hold this word, ignoring case.
bool HasOption(TSpan options, const char *option) {
  while (options.Length) {
    TSpan word = TakeWord(&options);
    if (IsWord(word, option))
      return true;
    if (!word.Length)
      break;
  }
  return false;
}

// The memory managers that run DOS in virtual-8086 mode. EMM386 of MS-DOS
// 6 honours NOVCPI only together with NOEMS; the others on its own.
bool IsManager(const TSpan &name, bool *needsNoEms) {
  static const char *const kManagers[] = {
      "EMM386.EXE", "JEMM386.EXE", "JEMMEX.EXE", "QEMM386.SYS", "386MAX.SYS"};
  *needsNoEms = IsWord(name, kManagers[0]);
  for (const char *manager : kManagers)
    if (IsWord(name, manager))
      return true;
  return false;
}

struct TBlocks {
  uint8_t Count;
  TSpan Names[kMaxBlocks];
  TChoices Choices[kMaxBlocks];
};

// The block of this name, added when new; kMaxBlocks when the table is
// full.
uint8_t BlockOf(TBlocks *blocks, const TSpan &name) {
  for (uint8_t i = 0; i < blocks->Count; ++i)
    if (SameText(blocks->Names[i], name))
      return i;
  if (blocks->Count == kMaxBlocks)
    return kMaxBlocks;
  blocks->Names[blocks->Count] = name;
  blocks->Choices[blocks->Count] = IsWord(name, "COMMON") ? kEveryChoice : 0;
  return blocks->Count++;
}

// Keeps the first doubt, which is the one the user meets first.
void Doubt(TConfig *config, TDoubt doubt, uint16_t line) {
  if (config->Doubt == TDoubt::None) {
    config->Doubt = doubt;
    config->DoubtLine = line;
  }
}

// MS-DOS 6's blocks: which choices each one serves, through the menu's
// MENUITEMs, [COMMON] and INCLUDE=. Includes are followed three deep.
void ReadBlocks(const TText &text, TConfig *config, TBlocks *blocks) {
  uint8_t items = 0;
  for (int round = 0; round < 4; ++round) {
    uint8_t block = kMaxBlocks;
    TLine line;
    for (bool more = FirstLine(text, &line); more;
         more = NextLine(text, &line)) {
      TStatement s = Parse(SpanOf(text, line));
      if (s.Header) {
        block = BlockOf(blocks, s.Name);
        if (block == kMaxBlocks)
          Doubt(config, TDoubt::UnknownMenu, line.Number);
        continue;
      }
      if (block == kMaxBlocks)
        continue;
      TSpan value = s.Value;
      TSpan target = TakeWord(&value, ",");
      bool menu = IsWord(blocks->Names[block], "MENU");
      if (round == 0 && menu && IsWord(s.Name, "MENUITEM")) {
        uint8_t item = BlockOf(blocks, target);
        if (item == kMaxBlocks || items == kMaxChoices)
          Doubt(config, TDoubt::UnknownMenu, line.Number);
        else
          blocks->Choices[item] |= (TChoices)(1u << items++);
      } else if (round == 0 && menu && IsWord(s.Name, "SUBMENU")) {
        Doubt(config, TDoubt::UnknownMenu, line.Number);
      } else if (round > 0 && IsWord(s.Name, "INCLUDE")) {
        uint8_t included = BlockOf(blocks, target);
        if (included < kMaxBlocks)
          blocks->Choices[included] |= blocks->Choices[block];
      }
    }
  }
  config->Menu = items ? (TChoices)((1u << items) - 1) : 1;
}

// The start-up file a shell line runs: FreeCOM's /P=FILE, or the boot
// root's AUTOEXEC.BAT for a bare /P and where no shell is named. False
// when the file cannot be placed.
bool StartupOf(TSpan shell, char drive, char *path, TDoubt *doubt) {
  static const char kAutoexec[] = "\\AUTOEXEC.BAT";
  TSpan file = {kAutoexec, sizeof kAutoexec - 1};
  while (shell.Text) {
    TSpan word = TakeWord(&shell);
    if (!word.Length) {
      *doubt = TDoubt::NoStartup;
      return false;
    }
    if (IsWord({word.Text, 2}, "/P") &&
        (word.Length == 2 || word.Text[2] == '=' || word.Text[2] == ':')) {
      if (word.Length > 3)
        file = Skip(word, 3);
      break;
    }
  }
  uint8_t n = 0;
  if (file.Length > 1 && file.Text[1] == ':') {
    if ((file.Text[0] | 0x20) != (drive | 0x20)) {
      *doubt = TDoubt::OtherDrive;
      return false;
    }
    file = Skip(file, 2);
  }
  path[n++] = drive;
  path[n++] = ':';
  if (!StartsWith(file, '\\'))
    path[n++] = '\\';
  for (uint16_t i = 0; i < file.Length && n < kPathLength - 1; ++i) {
    char c = file.Text[i];
    path[n++] = c >= 'a' && c <= 'z' ? (char)(c - 32) : c;
  }
  path[n] = 0;
  return true;
}

// Paths are upper case already, so they compare byte for byte.
bool SamePath(const char *a, const char *b) {
  while (*a && *a == *b)
    ++a, ++b;
  return *a == *b;
}

// Groups the choices by the start-up file their last shell line runs.
void ReadStartups(const TSpan *shells, const uint16_t *shellLines, char drive,
                  TConfig *config) {
  for (uint8_t choice = 0; choice < kMaxChoices; ++choice) {
    if (!(config->Menu & (1u << choice)))
      continue;
    char path[kPathLength];
    TDoubt doubt = TDoubt::None;
    if (!StartupOf(shells[choice], drive, path, &doubt)) {
      Doubt(config, doubt, shellLines[choice]);
      continue;
    }
    uint8_t i = 0;
    while (i < config->StartupCount &&
           !SamePath(config->Startups[i].Path, path))
      ++i;
    if (i == kMaxStartups) {
      Doubt(config, TDoubt::UnknownMenu, shellLines[choice]);
      continue;
    }
    TStartup &startup = config->Startups[i];
    if (i == config->StartupCount) {
      ++config->StartupCount;
      for (uint8_t k = 0; k < kPathLength; ++k)
        startup.Path[k] = path[k];
    }
    startup.Choices |= (TChoices)(1u << choice);
  }
}

} // namespace

bool IsFreeDos(TKernel kernel) { return kernel.Oem == kFreeDosOem; }

void ConfigPath(char drive, TKernel kernel, bool fdconfigExists, char *path) {
  const char *name =
      IsFreeDos(kernel) && fdconfigExists ? "FDCONFIG.SYS" : "CONFIG.SYS";
  path[0] = drive;
  path[1] = ':';
  path[2] = '\\';
  for (uint8_t i = 0; (path[i + 3] = name[i]) != 0; ++i) {
  }
}

void ReadConfig(const TText &text, char drive, TKernel kernel,
                TConfig *config) {
  bool freeDos = IsFreeDos(kernel);
  TBlocks blocks = {};
  ReadBlocks(text, config, &blocks);
  TSpan shells[kMaxChoices] = {};
  uint16_t shellLines[kMaxChoices] = {};
  uint8_t block = kMaxBlocks;
  TChoices digits = 0;
  TLine line;
  for (bool more = FirstLine(text, &line); more; more = NextLine(text, &line)) {
    if (line.Length > kLongestLine)
      Doubt(config, TDoubt::LongLine, line.Number);
    TStatement s = Parse(SpanOf(text, line));
    // Each kernel understands one kind of menu; the other's lines would
    // not run where this reader expects them to.
    if ((s.Header && freeDos) || (s.Prefix.Length && !freeDos))
      Doubt(config, TDoubt::UnknownMenu, line.Number);
    if (s.Header) {
      block = BlockOf(&blocks, s.Name);
      continue;
    }
    TChoices choices =
        block < kMaxBlocks ? blocks.Choices[block] : kEveryChoice;
    if (s.Prefix.Length > 1) {
      choices = 0;
      for (uint16_t i = 0; i + 1 < s.Prefix.Length; ++i)
        choices |= (TChoices)(1u << (s.Prefix.Text[i] - '0'));
      digits |= choices;
    }
    if (IsWord(s.Name, "SHELL") || IsWord(s.Name, "SHELLHIGH"))
      for (uint8_t c = 0; c < kMaxChoices; ++c)
        if (choices & (1u << c)) {
          shells[c] = s.Value;
          shellLines[c] = line.Number;
        }
    TSpan options = {};
    TSpan driver = DriverOf(s, &options);
    bool needsNoEms;
    if (IsSuiteProgram(driver) && !config->SysLine)
      config->SysLine = line.Number;
    if (IsManager(BaseName(driver), &needsNoEms) &&
        config->ManagerCount < kMaxManagers)
      config->Managers[config->ManagerCount++] = {
          line.Number,
          line.Start,
          s.Prefix.Length > 1 ? s.Prefix : TSpan{s.Prefix.Text, 0},
          BaseName(driver),
          choices,
          HasOption(options, "NOVCPI") &&
              (!needsNoEms || HasOption(options, "NOEMS"))};
  }
  if (digits)
    config->Menu = digits;
  ReadStartups(shells, shellLines, drive, config);
}

void ReadBatch(const TText &text, TBatch *batch) {
  *batch = {};
  TLine line;
  for (bool more = FirstLine(text, &line); more; more = NextLine(text, &line)) {
    TSpan rest = SpanOf(text, line);
    if (line.Length > kLongestLine && batch->Doubt == TDoubt::None) {
      batch->Doubt = TDoubt::LongLine;
      batch->DoubtLine = line.Number;
    }
    if (!batch->ComLine && HasStem(CommandOf(rest), "zarmoini.com"))
      batch->ComLine = line.Number;
    TSpan echo = TakeWord(&rest);
    TSpan off = TakeWord(&rest);
    if (line.Number == 1 && IsWord(echo, "@ECHO") && IsWord(off, "OFF") &&
        !SkipBlanks(rest).Length)
      batch->InsertAt = line.Next;
  }
}

bool IsSuiteLine(const TSpan &line, bool config) {
  TSpan options;
  return IsSuiteProgram(config ? DriverOf(Parse(line), &options)
                               : CommandOf(line));
}

void ReadBootFiles(char drive, TKernel kernel, TReadFile read, char *buffer,
                   uint16_t capacity, TBootFiles *files) {
  *files = {};
  TConfig &config = files->Config;
  uint16_t length;
  ConfigPath(drive, kernel, true, config.Path);
  if (!read(config.Path, buffer, capacity, &length))
    ConfigPath(drive, kernel, false, config.Path);
  read(config.Path, buffer, capacity, &length);
  ReadConfig({buffer, length}, drive, kernel, &config);
  for (uint8_t i = 0; i < config.StartupCount; ++i) {
    uint16_t batchLength;
    read(config.Startups[i].Path, buffer + length,
         (uint16_t)(capacity - length), &batchLength);
    TBatch batch;
    ReadBatch({buffer + length, batchLength}, &batch);
    files->ComLine[i] = batch.ComLine;
  }
}

} // namespace boot
