// Helpers of the emulated machine's tests (tests/emu/*_test.cpp): the
// fixture programs built from tests/emu/fixtures, runs of script.com and of
// the k6emu command line. script.com runs INT 21h calls, port and MSR
// accesses and CPU probes given in its command tail and reports each on
// stderr.
#pragma once

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "emu/machine.h"
#include "tests/support/shipped.h"
#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace emu_test {

using k6emu::AccessKind;
using k6emu::Config;
using k6emu::Outcome;
using k6emu::Result;

inline std::string Fixture(const std::string &name) {
  return std::string(K6EMU_FIXTURES) + "/" + name;
}

inline bool Exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

using zarmo_test::ReadFile;
using zarmo_test::TempDir;
using zarmo_test::WriteFile;

inline std::string OutcomeName(Outcome outcome) {
  static const char *const kNames[] = {
      "Exited",       "BreakExit",   "CpuFault",   "InstructionLimit",
      "Unsupported",  "LoadError",   "Hang",       "DeviceDone",
      "DeviceFailed", "ServerFault", "MemoryFault"};
  return kNames[int(outcome)];
}

inline std::string Safe(std::string name) {
  for (char &c : name)
    if (!isalnum((unsigned char)c))
      c = '_';
  return name;
}

struct ScriptRun {
  Result result;
  std::vector<std::string> lines; // the script's report lines
};

// Runs a fixture program, on an empty drive C unless config names one.
inline Result RunFixture(const std::string &name, const std::string &tail,
                         Config config = Config()) {
  static TempDir dir;
  if (config.DriveC.empty())
    config.DriveC = dir.path();
  return k6emu::Run(config, Fixture(name), tail);
}

inline ScriptRun RunScript(const Config &config, const std::string &script) {
  ScriptRun run{RunFixture("script.com", " " + script, config), {}};
  std::istringstream lines(run.result.Stderr);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    run.lines.push_back(line);
  }
  return run;
}

using Lines = std::vector<std::string>;

using CliRun = zarmo_test::ProgramRun;

inline CliRun RunCli(std::vector<std::string> args) {
  args.insert(args.begin(), K6EMU_CLI);
  return zarmo_test::RunProgram(args);
}

} // namespace emu_test
