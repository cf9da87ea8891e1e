#include "setup/boot_reader.h"

namespace boot {

namespace {

constexpr uint8_t kMaxBlocks = 16;
constexpr uint8_t kMaxChoices = 16;

// The program a batch line starts, past "@" and LOADHIGH with its options.
void CommandOf(TSpan line, TSpan *command) {
  SkipBlanks(&line);
  TakeChar(&line, '@');
  TakeWord(&line, command);
  if (IsWord(*command, "LH") || IsWord(*command, "LOADHIGH"))
    do
      TakeWord(&line, command);
    while (command->Length && *command->Text == '/');
}

// Passes a doubt on to the planner, where it listens.
void Raise(const TReadHooks *hooks, TConfig *config, TDoubt doubt,
           uint16_t line) {
  if (hooks)
    hooks->Doubt(config, doubt, line);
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

// MS-DOS 6's blocks: which choices each one serves, through the menu's
// MENUITEMs, [COMMON] and INCLUDE=. Includes are followed three deep.
void ReadBlocks(const TText &text, TConfig *config, TBlocks *blocks,
                const TReadHooks *hooks) {
  // The line being read lies at a fixed address, as in ReadStartupFiles.
  static TLine line;
  static TStatement s;
  uint8_t items = 0;
  for (uint8_t round = 0; round < 4; ++round) {
    uint8_t block = kMaxBlocks;
    for (bool more = FirstLine(text, &line); more;
         more = NextLine(text, &line)) {
      Parse(SpanOf(text, line), &s);
      if (s.Header) {
        block = BlockOf(blocks, s.Name);
        if (block == kMaxBlocks)
          Raise(hooks, config, TDoubt::UnknownMenu, line.Number);
        continue;
      }
      if (block == kMaxBlocks)
        continue;
      TSpan target;
      TakeWord(&s.Value, &target, ",");
      bool menu = round == 0 && IsWord(blocks->Names[block], "MENU");
      if (menu && IsWord(s.Name, "MENUITEM")) {
        uint8_t item = BlockOf(blocks, target);
        if (item == kMaxBlocks || items == kMaxChoices)
          Raise(hooks, config, TDoubt::UnknownMenu, line.Number);
        else
          blocks->Choices[item] |= (TChoices)(1u << items++);
      } else if (menu && IsWord(s.Name, "SUBMENU")) {
        Raise(hooks, config, TDoubt::UnknownMenu, line.Number);
      } else if (round > 0 && IsWord(s.Name, "INCLUDE")) {
        uint8_t included = BlockOf(blocks, target);
        if (included < kMaxBlocks)
          blocks->Choices[included] |= blocks->Choices[block];
      }
    }
  }
  config->Menu = items ? (TChoices)((1u << items) - 1) : 1;
}

// The start-up file a shell line runs, upper case with its drive: FreeCOM's
// /P=FILE, or the boot root's AUTOEXEC.BAT for a bare /P and where no
// shell is named. The doubt when the file cannot be placed.
TDoubt StartupOf(TSpan shell, char drive, char *path) {
  static const char kAutoexec[] = "\\AUTOEXEC.BAT";
  TSpan file = {kAutoexec, sizeof kAutoexec - 1};
  while (shell.Text) {
    TSpan word;
    TakeWord(&shell, &word);
    if (!word.Length)
      return TDoubt::NoStartup;
    // A word of one character is never /P, and its second byte may lie
    // past the text.
    if (word.Length > 1 && IsWord({word.Text, 2}, "/P") &&
        (word.Length == 2 || word.Text[2] == '=' || word.Text[2] == ':')) {
      if (word.Length > 3)
        file = {word.Text + 3, (uint16_t)(word.Length - 3)};
      break;
    }
  }
  if (file.Length > 1 && file.Text[1] == ':') {
    if (Upper(file.Text[0]) != Upper(drive))
      return TDoubt::OtherDrive;
    Drop(&file, 2);
  }
  const char *end = path + kPathLength - 1;
  *path++ = drive;
  *path++ = ':';
  if (!file.Length || *file.Text != '\\')
    *path++ = '\\';
  for (; file.Length && path < end; Drop(&file, 1))
    *path++ = Upper(*file.Text);
  *path = 0;
  return TDoubt::None;
}

// Paths are upper case already, so they compare byte for byte.
bool SamePath(const char *a, const char *b) {
  while (*a && *a == *b)
    ++a, ++b;
  return *a == *b;
}

// Groups the choices by the start-up file their last shell line runs.
void ReadStartups(const TSpan *shells, const uint16_t *shellLines, char drive,
                  TConfig *config, const TReadHooks *hooks) {
  for (uint8_t choice = 0; choice < kMaxChoices; ++choice) {
    if (!(config->Menu & (1u << choice)))
      continue;
    char path[kPathLength];
    TDoubt doubt = StartupOf(shells[choice], drive, path);
    uint8_t i = 0;
    while (doubt == TDoubt::None && i < config->StartupCount &&
           !SamePath(config->Startups[i].Path, path))
      ++i;
    if (doubt == TDoubt::None && i == kMaxStartups)
      doubt = TDoubt::UnknownMenu;
    if (doubt != TDoubt::None) {
      Raise(hooks, config, doubt, shellLines[choice]);
      continue;
    }
    TStartup &startup = config->Startups[i];
    if (i == config->StartupCount) {
      ++config->StartupCount;
      __builtin_memcpy(startup.Path, path, kPathLength);
    }
    startup.Choices |= (TChoices)(1u << choice);
  }
}

} // namespace

// "!" and FreeDOS's "?" after the name (which asks at boot) change nothing
// of what the line does when it runs.
void Parse(const TSpan &line, TStatement *s) {
  *s = {};
  TSpan *rest = &s->Value;
  *rest = line;
  SkipBlanks(rest);
  TakeChar(rest, '!');
  const char *c = rest->Text, *end = c + rest->Length;
  while (c < end && *c >= '0' && *c <= '9')
    ++c;
  if (c < end && *c == '?') {
    s->Prefix = {rest->Text, (uint16_t)(c + 1 - rest->Text)};
    Drop(rest, s->Prefix.Length);
  }
  if (TakeChar(rest, '[')) {
    s->Header = true;
    TakeWord(rest, &s->Name, "]");
    *rest = {};
    return;
  }
  TakeWord(rest, &s->Name, "=?");
  SkipBlanks(rest);
  if (TakeChar(rest, '?'))
    SkipBlanks(rest);
  TakeChar(rest, '=');
  SkipBlanks(rest);
}

void DriverOf(const TStatement &s, TSpan *driver, TSpan *options) {
  *options = s.Value;
  *driver = {options->Text, 0};
  if (!IsWord(s.Name, "DEVICE") && !IsWord(s.Name, "DEVICEHIGH"))
    return;
  for (;;) {
    SkipBlanks(options);
    if (TakeChar(options, '='))
      continue;
    TakeWord(options, driver, "=");
    if (!driver->Length || *driver->Text != '/')
      return;
  }
}

bool IsFreeDos(TKernel kernel) { return kernel.Oem == kFreeDosOem; }

void ConfigPath(char drive, TKernel kernel, bool fdconfigExists, char *path) {
  const char *name =
      IsFreeDos(kernel) && fdconfigExists ? "FDCONFIG.SYS" : "CONFIG.SYS";
  *path++ = drive;
  *path++ = ':';
  *path++ = '\\';
  while ((*path++ = *name++) != 0) {
  }
}

void ReadStartupFiles(const TText &text, char drive, TKernel kernel,
                      TConfig *config, const TReadHooks *hooks) {
  bool freeDos = IsFreeDos(kernel);
  // The tables and the line being read lie at fixed addresses, not on the
  // stack, as 16-bit code reaches a fixed address in fewer bytes; each read
  // clears the tables first, and the line and statement are filled anew.
  static TBlocks blocks;
  static TSpan shells[kMaxChoices];
  static uint16_t shellLines[kMaxChoices];
  static TLine line;
  static TStatement s;
  blocks = {};
  __builtin_memset(shells, 0, sizeof shells);
  __builtin_memset(shellLines, 0, sizeof shellLines);
  ReadBlocks(text, config, &blocks, hooks);
  uint8_t block = kMaxBlocks;
  TChoices digits = 0;
  for (bool more = FirstLine(text, &line); more; more = NextLine(text, &line)) {
    if (line.Length > kLongestLine)
      Raise(hooks, config, TDoubt::LongLine, line.Number);
    Parse(SpanOf(text, line), &s);
    // Each kernel understands one kind of menu; the other's lines would
    // not run where this reader expects them to.
    if ((s.Header && freeDos) || (s.Prefix.Length && !freeDos))
      Raise(hooks, config, TDoubt::UnknownMenu, line.Number);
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
    TSpan driver, options;
    DriverOf(s, &driver, &options);
    if (!config->SysLine && HasStem(driver, "zarmoini.sys"))
      config->SysLine = line.Number;
    if (hooks)
      hooks->Statement(config, line, s, choices);
  }
  if (digits)
    config->Menu = digits;
  ReadStartups(shells, shellLines, drive, config, hooks);
}

uint16_t ComLineOf(const TText &text) {
  TLine line;
  for (bool more = FirstLine(text, &line); more; more = NextLine(text, &line)) {
    TSpan command;
    CommandOf(SpanOf(text, line), &command);
    if (HasStem(command, "zarmoini.com"))
      return line.Number;
  }
  return 0;
}

bool IsSuiteLine(const TSpan &line, bool config) {
  TSpan program, options;
  if (config) {
    TStatement s;
    Parse(line, &s);
    DriverOf(s, &program, &options);
  } else {
    CommandOf(line, &program);
  }
  return IsSuiteProgram(program);
}

void ReadBootFiles(char drive, TKernel kernel, TReadFile read, char *buffer,
                   uint16_t capacity, TBootFiles *files) {
  *files = {};
  TConfig &config = files->Config;
  uint16_t length;
  // A file that is there is read once; CONFIG.SYS is tried only where
  // the first name is missing.
  ConfigPath(drive, kernel, true, config.Path);
  files->ConfigExists = read(config.Path, buffer, capacity, &length);
  if (!files->ConfigExists) {
    ConfigPath(drive, kernel, false, config.Path);
    files->ConfigExists = read(config.Path, buffer, capacity, &length);
  }
  ReadStartupFiles({buffer, length}, drive, kernel, &config, nullptr);
  for (uint8_t i = 0; i < config.StartupCount; ++i) {
    uint16_t batchLength;
    files->StartupExists[i] = read(config.Startups[i].Path, buffer + length,
                                   (uint16_t)(capacity - length), &batchLength);
    files->ComLine[i] = ComLineOf({buffer + length, batchLength});
  }
}

} // namespace boot
