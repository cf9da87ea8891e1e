// The power state carried from one run of k6emu to the next (--state), as
// on one machine: lines "epmr 0x...", "bvc 0x..." and "bvc-written 0|1".
// Blank lines and lines that start with # are skipped.
#pragma once

#include <string>

#include "emu/machine.h"

namespace k6emu {

// Sets what the file holds and leaves the rest of *state; a file that does
// not exist yet leaves all of it. False with *error naming the file and the
// line's fault for an unknown key, a missing or bad value, or a value out of
// its register's range.
bool LoadState(const std::string &path, PowerState *state, std::string *error);

// False with *error when the file cannot be written.
bool SaveState(const std::string &path, const PowerState &state,
               std::string *error);

} // namespace k6emu
