// A TempDir is a test's own folder in the system's temporary folder. Its
// name is fresh from mkdtemp, whatever the test is called, so that tests
// running at once never share one, and it is removed whole when the object
// goes.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace zarmo_test {

class TempDir {
public:
  TempDir() {
    std::string name =
        (std::filesystem::temp_directory_path() / "zarmo-XXXXXX").string();
    if (!mkdtemp(name.data()))
      throw std::filesystem::filesystem_error(
          "no temporary folder", name,
          std::error_code(errno, std::generic_category()));
    path_ = name;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::filesystem::path &path() const { return path_; }
  // Returns the path of a file in the folder.
  std::string operator/(const std::string &name) const {
    return (path_ / name).string();
  }

private:
  std::filesystem::path path_;
};

} // namespace zarmo_test
