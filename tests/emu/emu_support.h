// Helpers of the emulated machine's tests (tests/emu/*_test.cpp): the
// fixture programs built from tests/emu/fixtures, a scratch folder, runs of
// script.com and of the k6emu command line. script.com runs INT 21h calls,
// port and MSR accesses and CPU probes given in its command tail and
// reports each on stderr.
#pragma once

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "emu/machine.h"
#include "tests/support/shipped.h"

namespace emu_test {

using k6emu::AccessKind;
using k6emu::Config;
using k6emu::Outcome;
using k6emu::Result;

inline std::string Fixture(const std::string &name) {
  return std::string(K6EMU_FIXTURES) + "/" + name;
}

class TempDir {
public:
  TempDir() {
    char name[] = "/tmp/k6emu-test-XXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempDir() {
    nftw(
        path_.c_str(),
        [](const char *path, const struct stat *, int, struct FTW *) {
          return remove(path);
        },
        16, FTW_DEPTH | FTW_PHYS);
  }
  const std::string &path() const { return path_; }
  std::string operator/(const std::string &name) const {
    return path_ + "/" + name;
  }

private:
  std::string path_;
};

inline void WriteFile(const std::string &path, const std::string &content,
                      mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << content;
  chmod(path.c_str(), mode);
}

inline bool Exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

using zarmo_test::ReadFile;

inline std::string OutcomeName(Outcome outcome) {
  static const char *const kNames[] = {
      "Exited",    "BreakExit", "CpuFault",   "InstructionLimit", "Unsupported",
      "LoadError", "Hang",      "DeviceDone", "DeviceFailed"};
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

struct CliRun {
  int status;
  std::string out, err;
};

inline std::string Quote(const std::string &arg) {
  std::string quoted = "'";
  for (char c : arg)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline CliRun RunCli(const std::vector<std::string> &args) {
  TempDir dir;
  std::string command = Quote(K6EMU_CLI);
  for (const std::string &arg : args)
    command += " " + Quote(arg);
  command += " >" + dir / "out" + " 2>" + dir / "err";
  int status = system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir / "out"),
          ReadFile(dir / "err")};
}

} // namespace emu_test
