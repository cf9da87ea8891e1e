// zarmoset.exe as shipped, on the emulated machine, one case per folder of
// cases/: the boot files of C: in before/, a run per line of steps ("ARGS
// | k6emu options"), everything the runs print in out, and the exact files
// of C: after the last run in after/. The program lies in C:\ZARMO with
// ZARMOINI.COM, patched to the base in the case's file base if it has one.
// With ZARMO_UPDATE_CASES=1 in the environment the test writes out and
// after/ from the runs instead, for a change to be read over in the diff.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/spawn.h"

namespace zarmo_test {
namespace {

namespace fs = std::filesystem;

const fs::path kCases = ZARMO_SETUP_CASES;

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const fs::directory_entry &entry : fs::directory_iterator(kCases))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Lower(std::string s) {
  for (char &c : s)
    c = (char)tolower((unsigned char)c);
  return s;
}

// The files of a tree by lower-case path, as DOS matches names, with their
// bytes; the suite's folder left out.
std::map<std::string, std::string> Files(const fs::path &root) {
  std::map<std::string, std::string> files;
  if (!fs::exists(root))
    return files;
  for (const fs::directory_entry &entry :
       fs::recursive_directory_iterator(root)) {
    std::string name = Lower(fs::relative(entry.path(), root).string());
    if (entry.is_regular_file() && name.rfind("zarmo/", 0) != 0)
      files[name] = ReadFile(entry.path());
  }
  return files;
}

// The words of a text, split at blanks.
std::vector<std::string> Words(const std::string &text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;)
    words.push_back(word);
  return words;
}

// Each run: the command as typed, its screen with CR LF shown as line
// ends, the emulator's lines on the files' attributes at the end (and its
// reason, for a run that does not end by itself) and the exit code.
std::string RunSteps(const fs::path &folder, const fs::path &drive) {
  std::ifstream steps(folder / "steps");
  std::string transcript;
  for (std::string line; std::getline(steps, line);) {
    size_t bar = line.find('|');
    std::vector<std::string> args = Words(line.substr(0, bar));
    std::vector<std::string> argv = {K6EMU_CLI, "--count", "--drive-c",
                                     drive.string()};
    if (bar != std::string::npos)
      for (const std::string &option : Words(line.substr(bar + 1)))
        argv.push_back(option);
    argv.push_back((drive / "ZARMO" / "ZARMOSET.EXE").string());
    argv.insert(argv.end(), args.begin(), args.end());
    ProgramRun run = RunProgram(argv);
    std::string screen = run.out;
    EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'),
              std::count(screen.begin(), screen.end(), '\r'))
        << "a line end without CR";
    screen.erase(std::remove(screen.begin(), screen.end(), '\r'), screen.end());
    std::string command = "C:\\> ZARMOSET";
    for (const std::string &arg : args)
      command += " " + arg;
    std::istringstream err(run.err);
    std::string emulator;
    for (std::string line; std::getline(err, line);)
      if (line.rfind("k6emu attrib", 0) == 0 || line.rfind("k6emu:", 0) == 0)
        emulator += line + "\n";
    transcript += command + "\n" + screen + emulator + "exit " +
                  std::to_string(run.status) + "\n";
  }
  return transcript;
}

class SetupCase : public ::testing::TestWithParam<std::string> {};

TEST_P(SetupCase, PrintsThePlanAndLeavesTheseFiles) {
  const fs::path folder = kCases / GetParam();
  TempDir temp;
  const fs::path drive = temp.path();
  fs::copy(folder / "before", drive, fs::copy_options::recursive);
  fs::create_directory(drive / "ZARMO");
  fs::copy_file(DistFile("zarmoset.exe"), drive / "ZARMO" / "ZARMOSET.EXE");
  fs::path com = drive / "ZARMO" / "ZARMOINI.COM";
  fs::copy_file(DistFile("zarmoini.com"), com);
  if (fs::exists(folder / "base")) {
    std::string bytes = ReadFile(com);
    unsigned word = std::stoul(ReadFile(folder / "base"), nullptr, 16) + 1;
    bytes[ZARMOINI_BASE_WORD] = (char)word;
    bytes[ZARMOINI_BASE_WORD + 1] = (char)(word >> 8);
    WriteFile(com, bytes);
  }
  std::string transcript = RunSteps(folder, drive);
  if (getenv("ZARMO_UPDATE_CASES")) {
    WriteFile(folder / "out", transcript);
    fs::remove_all(folder / "after");
    fs::create_directory(folder / "after");
    for (const auto &[name, bytes] : Files(drive)) {
      fs::create_directories((folder / "after" / name).parent_path());
      WriteFile(folder / "after" / name, bytes);
    }
  }
  EXPECT_EQ(transcript, ReadFile(folder / "out"));
  EXPECT_EQ(Files(drive), Files(folder / "after"));
}

// gtest's names take no "-".
INSTANTIATE_TEST_SUITE_P(Cases, SetupCase, ::testing::ValuesIn(CaseNames()),
                         [](const auto &info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

} // namespace
} // namespace zarmo_test
