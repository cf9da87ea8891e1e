// An in-memory stand-in for the patch utility's system layer, for the
// copier's unit tests: files are byte strings, every call is counted, and
// a write limit stands for a full disk.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

namespace fake_io {

struct File {
  std::string Bytes;
  size_t Position = 0;
  bool Closed = false;
  size_t Reads = 0, Writes = 0;
  size_t WriteLimit = SIZE_MAX; // bytes that may still be written
};

// Handles index Files; the buffer is what CopyBuffer hands out.
extern std::map<int, File> Files;
extern std::vector<uint8_t> Buffer;

} // namespace fake_io
