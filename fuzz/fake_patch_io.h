// The patch utility's system layer in memory, for its fuzz target: files
// are byte strings, the console input is a given text served in chunks of
// a given size, and the screen is a string. The system echoes nothing, as a
// terminal that shows what is typed itself.
#pragma once

#include <stddef.h>

#include <map>
#include <string>

namespace fake_patch_io {

// A file of the current directory. Files are never dropped, only emptied,
// so that their memory is reused from one input to the next.
struct TFile {
  std::string Bytes;
  size_t Position = 0;
  bool Exists = false, Open = false;
};

extern std::map<std::string, TFile> Files;
extern std::string Screen;

// Removes every file, empties the screen and sets the console input.
void Reset(const std::string &input, size_t chunk);

// Puts a file of these bytes in place.
void Place(const std::string &name, const std::string &bytes);

// True when the file exists.
bool Exists(const std::string &name);

} // namespace fake_patch_io
