/*
 * Serves the patch utility's file calls from memory. A handle must already be in Files, because
 * at() throws for an unknown one; reads advance a position, while writes append and use up the
 * file's limit.
 */
#include "tests/patcher/fake_io.h"

#include <string.h>

#include "patcher/patch_io.h"

namespace fake_io {
std::map<int, File> Files;
std::vector<uint8_t> Buffer(8192);
} // namespace fake_io

namespace patchio {

using fake_io::Files;

size_t ReadFile(THandle handle, void *buffer, size_t count, uint16_t *error) {
  fake_io::File &file = Files.at(handle);
  ++file.Reads;
  *error = file.Closed ? 6 : 0;
  if (file.Closed)
    return 0;
  size_t n = std::min(count, file.Bytes.size() - file.Position);
  memcpy(buffer, file.Bytes.data() + file.Position, n);
  file.Position += n;
  return n;
}

size_t WriteFile(THandle handle, const void *buffer, size_t count) {
  fake_io::File &file = Files.at(handle);
  ++file.Writes;
  if (file.Closed)
    return 0;
  // A write past the limit is cut short: with 100 left, 150 bytes store 100 and later writes
  // return 0.
  size_t n = std::min(count, file.WriteLimit);
  file.WriteLimit -= n;
  file.Bytes.append((const char *)buffer, n);
  return n;
}

uint16_t CloseFile(THandle handle) {
  fake_io::File &file = Files.at(handle);
  if (file.Closed)
    return 6;
  file.Closed = true;
  return 0;
}

uint8_t *CopyBuffer(size_t *capacity) {
  *capacity = fake_io::Buffer.size();
  return fake_io::Buffer.data();
}

} // namespace patchio
