/*
 * Loads and saves the state as lines of one key and one value. SaveState writes numbers in forms
 * that ParseNumber and ParseMultiplier read back. LoadState stores each value as its line is read,
 * so after a failure the earlier lines have already changed the caller's state.
 */
#include "emu/cli/state_file.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <sstream>

#include "emu/cli/cli_text.h"

namespace k6emu {

bool LoadState(const std::string &path, PowerState *state, std::string *error,
               TimeState *time) {
  TimeState dropped;
  if (!time)
    time = &dropped;
  std::ifstream in(path);
  if (!in)
    return true;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key, value, rest;
    if (!(words >> key) || key[0] == '#')
      continue;
    auto fail = [&](const std::string &why) {
      *error = path + ": " + why;
      return false;
    };
    if (!(words >> value))
      return fail("no value for " + key);
    // A remark after the value counts as a second value, so # works only as the start of a line's
    // first word.
    if (words >> rest)
      return fail(key + ": more than one value");
    // This key is handled before ParseNumber, which would refuse the fraction in 5.5.
    if (key == "multiplier") {
      if (!ParseMultiplier(value, &time->Multiplier))
        return fail(key +
                    ": none of 2.0 3.0 3.5 4.0 4.5 5.0 5.5 6.0: " + value);
      continue;
    }
    uint64_t number;
    if (!ParseNumber(value, &number))
      return fail(key + ": not a number: " + value);
    // A known key with too large a value falls through to the range message: bvc 0x100000000 fails
    // its first test and is caught by the later one, not reported as unknown.
    if (key == "epmr")
      state->Epmr = number;
    else if (key == "bvc" && number <= UINT32_MAX)
      state->Bvc = uint32_t(number);
    else if (key == "bvc-written" && number <= 1)
      state->BvcWritten = number != 0;
    else if (key == "tsc")
      time->Tsc = number;
    else if (key == "time-ns")
      time->Nanoseconds = number;
    else if (key == "bvc" || key == "bvc-written")
      return fail(key + ": out of range: " + value);
    else
      return fail("unknown key " + key);
  }
  return true;
}

bool SaveState(const std::string &path, const PowerState &state,
               std::string *error, const TimeState *time) {
  if (FILE *out = fopen(path.c_str(), "w")) {
    int printed = fprintf(out, "epmr 0x%016llX\nbvc 0x%08X\nbvc-written %d\n",
                          (unsigned long long)state.Epmr, state.Bvc,
                          state.BvcWritten ? 1 : 0);
    if (time && printed > 0)
      printed = fprintf(out, "multiplier %.1f\ntsc 0x%016llX\ntime-ns %llu\n",
                        time->Multiplier, (unsigned long long)time->Tsc,
                        (unsigned long long)time->Nanoseconds);
    // fclose comes first so that the file is closed even after a failed print; buffered output may
    // fail only here.
    if (fclose(out) == 0 && printed > 0)
      return true;
  }
  *error = "cannot write " + path + ": " + strerror(errno);
  return false;
}

} // namespace k6emu
