// These are the patch runs that both shipped programs must pass, byte for
// byte: the DOS zarmptch.exe on the emulated machine and the Linux zarmptch
// in a temporary folder. A runner only starts the program; the folder, the
// expectations and the target hashes are common.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace patch_cases {

namespace fs = std::filesystem;

struct TFile {
  std::string Name;
  std::string Bytes;
  bool ReadOnly = false;
};

// DiskFull: the first two outputs do not fit; NoHandle: the log and the
// three inputs take the last free handles.
enum class TLimit { None, DiskFull, NoHandle };

struct TCase {
  std::string Name;
  std::vector<TFile> Files; // in the folder before the run
  std::string Tail;         // the command line after the program's name
  std::vector<std::string> Lines;
  unsigned BreakAtRead = 0; // Ctrl-Break at this console read; 0: never
  TLimit Limit = TLimit::None;
  int ExitCode = 0;
  std::string Screen;
  std::optional<std::string> Log; // nullopt: no log is left
  // Files checked after the run; nullopt: the file must not exist.
  std::vector<std::pair<std::string, std::optional<std::string>>> Outputs;
};

struct TRun {
  int ExitCode;
  std::string Screen;
};

using TRunner = std::function<TRun(const fs::path &folder, const TCase &)>;

// Returns every case of the dialogue, for each build to run.
std::vector<TCase> AllCases();

// Lays out the folder, runs the case and checks screen, exit status, log,
// outputs, and that no input file changed.
void Check(const TRunner &runner, const TCase &test);

// gtest names and prints a case by its name.
std::string CaseName(const TCase &test);
void PrintTo(const TCase &test, std::ostream *out);

} // namespace patch_cases
