/*
 * Carries a PowerState between runs as text, one key and one value to a line. SaveState prints the
 * three keys that LoadState matches by name, so a new field needs a change in both.
 */
#include "emu/state_file.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <sstream>

#include "emu/cli_text.h"

namespace k6emu {

bool LoadState(const std::string &path, PowerState *state, std::string *error) {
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
    // A # after the value counts as a second value too: "bvc 0x1 # note" fails here.
    if (words >> rest)
      return fail(key + ": more than one value");
    uint64_t number;
    if (!ParseNumber(value, &number))
      return fail(key + ": not a number: " + value);
    // Each line takes effect at once, so a later bad line leaves the earlier ones in *state. A bvc
    // of 0x100000000 fails its range test and falls through to the out-of-range branch, not to the
    // unknown key.
    if (key == "epmr")
      state->Epmr = number;
    else if (key == "bvc" && number <= UINT32_MAX)
      state->Bvc = uint32_t(number);
    else if (key == "bvc-written" && number <= 1)
      state->BvcWritten = number != 0;
    else if (key == "bvc" || key == "bvc-written")
      return fail(key + ": out of range: " + value);
    else
      return fail("unknown key " + key);
  }
  return true;
}

bool SaveState(const std::string &path, const PowerState &state,
               std::string *error) {
  if (FILE *out = fopen(path.c_str(), "w")) {
    int printed = fprintf(out, "epmr 0x%016llX\nbvc 0x%08X\nbvc-written %d\n",
                          (unsigned long long)state.Epmr, state.Bvc,
                          state.BvcWritten ? 1 : 0);
    // fclose writes out what is still buffered, so a full disk may show only here; it comes first
    // in the test so that the file is closed even when fprintf failed.
    if (fclose(out) == 0 && printed > 0)
      return true;
  }
  *error = "cannot write " + path + ": " + strerror(errno);
  return false;
}

} // namespace k6emu
