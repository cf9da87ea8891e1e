// This is what the tests know of the shipped files: the facts they share
// with the builds, from the one definition, and where the files are.
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zarmo/shipped.h"

namespace zarmo_test {

constexpr uint16_t kIoBase = ZARMO_IO_BASE;
constexpr uint16_t kControlPort = ZARMO_CONTROL_PORT;
// The marker file's name in the folder of drive C:.
inline const std::string kMarkerName = ZARMO_MARKER_NAME;
// The files a DOS user receives, as the distribution folder names them.
inline const std::vector<std::string> kShippedFiles = {ZARMO_SHIPPED_FILES};

// A file's bytes; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes a file of these bytes with these permission bits.
inline void WriteFile(const std::filesystem::path &path,
                      const std::string &bytes, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  std::filesystem::permissions(path, std::filesystem::perms(mode));
}

#ifdef ZARMO_DIST_DIR
// Names a shipped file in the build's distribution folder, which the tests
// run as the user receives it.
inline std::string DistFile(const std::string &name) {
  return std::string(ZARMO_DIST_DIR) + "/" + name;
}
#endif

} // namespace zarmo_test
