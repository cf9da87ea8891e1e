// Runs a program as the tests' child, without a shell: its arguments go to
// it as they are, its standard streams are files of a temporary folder.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/shipped.h"
#include "tests/support/temp_dir.h"

extern char **environ;

namespace zarmo_test {

struct ProgramRun {
  int status; // the exit status; -1 when it did not start or was killed
  std::string out, err;
};

// Runs argv[0], found on PATH when it holds no "/", with `input` as its
// standard input, in `folder` when one is given, and waits for its end.
inline ProgramRun RunProgram(const std::vector<std::string> &argv,
                             const std::string &input = "",
                             const std::filesystem::path &folder = {}) {
  TempDir streams;
  const std::string in = streams / "in", out = streams / "out",
                    err = streams / "err";
  WriteFile(in, input);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!folder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<char *> args;
  for (const std::string &arg : argv)
    args.push_back(const_cast<char *>(arg.c_str()));
  args.push_back(nullptr);

  pid_t pid;
  int status = 0;
  bool ran = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(),
                          environ) == 0 &&
             waitpid(pid, &status, 0) == pid && WIFEXITED(status);
  posix_spawn_file_actions_destroy(&actions);
  return {ran ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
}

} // namespace zarmo_test
