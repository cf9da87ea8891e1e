#include "setup/boot_plan.h"

namespace boot {

namespace {

// Whether a driver's options hold this word, ignoring case.
bool HasOption(TSpan options, const char *option) {
  for (;;) {
    TSpan word;
    TakeWord(&options, &word);
    if (!word.Length)
      return false;
    if (IsWord(word, option))
      return true;
  }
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

// Notes a line that loads a memory manager, with the choices that load it
// and whether its options switch VCPI off.
void NoteManager(TConfig *config, const TLine &line, const TStatement &s,
                 TChoices choices) {
  // The spans lie at a fixed address, which 16-bit code reaches in fewer
  // bytes than a place on the stack.
  static TSpan driver, options, name;
  DriverOf(s, &driver, &options);
  BaseName(driver, &name);
  bool needsNoEms;
  if (!IsManager(name, &needsNoEms) || config->ManagerCount == kMaxManagers)
    return;
  TManager &manager = config->Managers[config->ManagerCount++];
  manager.Line = line.Number;
  manager.Start = line.Start;
  manager.Prefix = {s.Prefix.Text,
                    (uint16_t)(s.Prefix.Length > 1 ? s.Prefix.Length : 0)};
  manager.Name = name;
  manager.Choices = choices;
  manager.NoVcpiByOptions = HasOption(options, "NOVCPI") &&
                            (!needsNoEms || HasOption(options, "NOEMS"));
}

// Keeps the first doubt, which is the one the user meets first.
void KeepFirstDoubt(TConfig *config, TDoubt doubt, uint16_t line) {
  if (config->Doubt == TDoubt::None) {
    config->Doubt = doubt;
    config->DoubtLine = line;
  }
}

} // namespace

void ReadConfig(const TText &text, char drive, TKernel kernel,
                TConfig *config) {
  static const TReadHooks kPlanner = {NoteManager, KeepFirstDoubt};
  ReadStartupFiles(text, drive, kernel, config, &kPlanner);
}

void ReadBatch(const TText &text, TBatch *batch) {
  *batch = {};
  batch->ComLine = ComLineOf(text);
  // The line and the spans lie at fixed addresses, which 16-bit code
  // reaches in fewer bytes than places on the stack.
  static TLine line;
  for (bool more = FirstLine(text, &line); more; more = NextLine(text, &line))
    if (line.Length > kLongestLine) {
      batch->Doubt = TDoubt::LongLine;
      batch->DoubtLine = line.Number;
      break;
    }
  if (FirstLine(text, &line)) {
    static TSpan rest, echo, off;
    rest = SpanOf(text, line);
    TakeWord(&rest, &echo);
    TakeWord(&rest, &off);
    SkipBlanks(&rest);
    if (IsWord(echo, "@ECHO") && IsWord(off, "OFF") && !rest.Length)
      batch->InsertAt = line.Next;
  }
}

} // namespace boot
