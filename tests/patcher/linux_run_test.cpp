// These tests run the Linux zarmptch in a temporary folder: typed lines
// through a pipe, Ctrl-Break as SIGINT once the program waits at the
// console, a full disk as a file-size limit and the handle table as the
// descriptor limit.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/patcher/run_cases.h"

namespace {

using namespace patch_cases;

// The child sleeps in read(0, ...) once it has taken every line sent.
bool WaitsAtConsole(pid_t pid) {
  for (int tries = 0; tries < 2000; ++tries) {
    std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
    std::string number, fd;
    call >> number >> fd;
    if (number == "0" && fd == "0x0")
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Sets both the soft and the hard limit, so that the program cannot raise
// it again.
void Limit(int resource, rlim_t value) {
  rlimit limit{value, value};
  setrlimit(resource, &limit);
}

// Runs a case in a child with the case's folder as its current directory
// and its lines fed through a pipe. The file-size and handle limits stand
// for a full disk and for no free handle; SIGXFSZ is ignored so that a
// write past the limit fails instead of killing the program.
TRun RunLinux(const fs::path &folder, const TCase &test) {
  // The tail's words, as a shell would pass them.
  std::istringstream tail(test.Tail);
  std::vector<std::string> words{ZARMPTCH_LINUX};
  for (std::string word; tail >> word;)
    words.push_back(word);
  std::vector<char *> arguments;
  for (std::string &word : words)
    arguments.push_back(word.data());
  arguments.push_back(nullptr);
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0)
    return {-1, "no pipe"};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    for (int fd = 3; fd < 1024; ++fd)
      close(fd);
    if (chdir(folder.c_str()) != 0)
      _exit(126);
    if (test.Limit == TLimit::DiskFull) {
      signal(SIGXFSZ, SIG_IGN);
      Limit(RLIMIT_FSIZE, 1000);
    }
    if (test.Limit == TLimit::NoHandle)
      Limit(RLIMIT_NOFILE, 3 + 4);
    execv(ZARMPTCH_LINUX, arguments.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  size_t typed = test.BreakAtRead ? test.BreakAtRead - 1 : test.Lines.size();
  std::string input;
  for (size_t i = 0; i < typed; ++i)
    input += test.Lines[i] + "\n";
  bool sent = write(in[1], input.data(), input.size()) == (ssize_t)input.size();
  if (test.BreakAtRead) {
    EXPECT_TRUE(WaitsAtConsole(pid)) << "never waited at the console";
    kill(pid, SIGINT);
  }
  close(in[1]);
  TRun run{-1, ""};
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0)
    run.Screen.append(buffer, (size_t)n);
  close(out[0]);
  int status;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(sent);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  if (WIFEXITED(status))
    run.ExitCode = WEXITSTATUS(status);
  return run;
}

class LinuxRun : public ::testing::TestWithParam<TCase> {};

TEST_P(LinuxRun, ScreenLogAndFiles) { Check(RunLinux, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, LinuxRun, ::testing::ValuesIn(AllCases()),
                         [](const auto &info) { return CaseName(info.param); });

} // namespace
