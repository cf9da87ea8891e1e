// The state carried from one run of k6emu to the next (--state), as on one
// machine: the power registers in lines "epmr 0x...", "bvc 0x..." and
// "bvc-written 0|1", and the clocks in "multiplier M" (the one in force,
// e.g. 2.0), "tsc 0x..." and "time-ns N" (since reset). Blank lines and
// lines that start with # are skipped.
#pragma once

#include <string>

#include "emu/config.h"

namespace k6emu {

// Sets what the file holds and leaves the rest of *state and *time (a file
// of an older k6emu has no clocks: they stay as after reset); a file that
// does not exist yet leaves all of it. Without time the clocks' lines are
// checked and dropped. False with *error naming the file and the line's
// fault for an unknown key, a missing or bad value, or a value out of its
// register's range.
bool LoadState(const std::string &path, PowerState *state, std::string *error,
               TimeState *time = nullptr);

// Writes the power registers, and the clocks when time is given. False
// with *error when the file cannot be written.
bool SaveState(const std::string &path, const PowerState &state,
               std::string *error, const TimeState *time = nullptr);

} // namespace k6emu
