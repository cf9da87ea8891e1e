// k6emu's command line: every option is one row of a table that holds its
// name, its value's name, its help text and what it sets, so that --help
// and the parser cannot tell different stories.
#pragma once

#include <stdint.h>

#include <string>

#include "emu/config.h"

namespace k6emu {

// What the command line asks for: the machine's configuration, and what
// the front end itself does before and after the run.
struct Options {
  Config config;
  std::string driveC = ".", cwd, statePath, tail, device, program;
  bool haveTail = false, trace = false, count = false;
  bool haveEpmr = false, haveBvc = false;
  uint64_t epmr = 0, bvc = 0;
};

// Reads the options up to the first word that is none, then PROGRAM and
// its arguments (or the --device line). A usage error prints "k6emu:
// <reason>" and exits with 125; --help prints the table and exits with 0.
Options ParseOptions(int argc, char **argv);

// Gives a file's attributes as the letters DOS's ATTRIB prints, in its
// order R, H, S, A, so that the report reads as a DOS user knows it.
std::string AttributeLetters(uint8_t attributes);

// Prints "k6emu: <message>" on stderr and exits with 125, the status of
// every run that does not end with the program's own exit code.
[[noreturn]] void Die(const std::string &message);

} // namespace k6emu
