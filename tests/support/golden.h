// The golden outputs of tests/golden/: what a shipped program printed in one
// scenario, and the error level it ended with.
#pragma once

#include <cstdlib>
#include <string>

#include "tests/support/shipped.h"

namespace zarmo_test {

struct TGolden {
  bool Found = false;
  int ErrorLevel = -1;
  std::string Output; // exactly as the program wrote it, CR LF and all
};

// Reads NAME.out: the line "errorlevel N", then the output. A file that is
// missing or has no such first line gives Found false.
inline TGolden ReadGolden(const std::filesystem::path &folder,
                          const std::string &name) {
  TGolden golden;
  std::string bytes = ReadFile(folder / (name + ".out"));
  const std::string head = "errorlevel ";
  size_t end = bytes.find('\n');
  if (bytes.compare(0, head.size(), head) != 0 || end == std::string::npos)
    return golden;
  golden.ErrorLevel = std::atoi(bytes.c_str() + head.size());
  golden.Output = bytes.substr(end + 1);
  golden.Found = true;
  return golden;
}

#ifdef ZARMO_GOLDEN_DIR
// The output of a scenario of tests/golden/, for the tests that compare a
// run with it.
inline std::string GoldenOutput(const std::string &name) {
  return ReadGolden(ZARMO_GOLDEN_DIR, name).Output;
}
#endif

} // namespace zarmo_test
