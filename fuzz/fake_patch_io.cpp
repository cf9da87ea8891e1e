/*
 * Serves the patcher's console and file calls from memory. Reset loads the input and forgets
 * earlier handles, Place adds files, and the patchio functions then work on the shared Files map
 * and Screen, which the caller can inspect afterwards. A handle is an index into sHandles, which
 * leads by name to the file. Position and open flag belong to the file, so two handles on one name
 * share them.
 */
#include "fuzz/fake_patch_io.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "patcher/patch_io.h"

namespace fake_patch_io {

std::map<std::string, TFile> Files;
std::string Screen;

namespace {

std::string sInput;
size_t sInputPosition, sChunk;
std::vector<std::string> sHandles; // handle k names file sHandles[k]
uint8_t sCopyBuffer[4096];

// The open file of a handle, or null.
TFile *FileOf(patchio::THandle handle) {
  if (handle < 0 || (size_t)handle >= sHandles.size())
    return nullptr;
  TFile &file = Files[sHandles[handle]];
  // Closing leaves the handle in the list, so being in range is not enough: the file must also be
  // open.
  return file.Open ? &file : nullptr;
}

patchio::THandle Open(const std::string &name) {
  Files[name].Open = true;
  Files[name].Position = 0;
  sHandles.push_back(name);
  return (patchio::THandle)sHandles.size() - 1;
}

} // namespace

void Reset(const std::string &input, size_t chunk) {
  // Position may stay stale here because Open sets it to 0.
  for (auto &entry : Files) {
    entry.second.Bytes.clear();
    entry.second.Exists = entry.second.Open = false;
  }
  Screen.clear();
  sInput = input;
  sInputPosition = 0;
  sChunk = chunk;
  sHandles.clear();
}

void Place(const std::string &name, const std::string &bytes) {
  Files[name].Bytes = bytes;
  Files[name].Exists = true;
}

bool Exists(const std::string &name) {
  auto file = Files.find(name);
  return file != Files.end() && file->second.Exists;
}

} // namespace fake_patch_io

namespace patchio {

using namespace fake_patch_io;

void WriteScreen(const char *text, size_t length) {
  Screen.append(text, length);
}

size_t ReadInput(char *buffer, size_t capacity) {
  // With a chunk of 5, 3 bytes left and a capacity of 100, this gives 3; once the input is used up
  // it gives 0.
  size_t n = std::min({capacity, sChunk, sInput.size() - sInputPosition});
  memcpy(buffer, sInput.data() + sInputPosition, n);
  sInputPosition += n;
  return n;
}

void EchoLine(const char *, size_t) {}

void HookBreak() {}

uint16_t OpenForUpdate(const char *name, THandle *handle) {
  if (!Exists(name))
    return 2;
  *handle = Open(name);
  return 0;
}

uint16_t CreateFile(const char *name, THandle *handle) {
  Files[name].Bytes.clear();
  Files[name].Exists = true;
  *handle = Open(name);
  return 0;
}

size_t ReadFile(THandle handle, void *buffer, size_t count, uint16_t *error) {
  TFile *file = FileOf(handle);
  *error = file ? 0 : 6;
  if (!file)
    return 0;
  size_t n = std::min(count, file->Bytes.size() - file->Position);
  memcpy(buffer, file->Bytes.data() + file->Position, n);
  file->Position += n;
  return n;
}

size_t WriteFile(THandle handle, const void *buffer, size_t count) {
  TFile *file = FileOf(handle);
  if (!file)
    return 0;
  // Overwrites what is there and grows the file past its end: 4 bytes written at position 8 of a
  // 10-byte file leave 12.
  file->Bytes.replace(file->Position, count, (const char *)buffer, count);
  file->Position += count;
  return count;
}

uint16_t CloseFile(THandle handle) {
  TFile *file = FileOf(handle);
  if (!file)
    return 6;
  file->Open = false;
  return 0;
}

uint8_t *CopyBuffer(size_t *capacity) {
  *capacity = sizeof sCopyBuffer;
  return sCopyBuffer;
}

} // namespace patchio
