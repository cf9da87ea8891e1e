#include "tests/support/fake_platform.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "zarmo/shipped.h"

namespace fake {

TMachine Machine;
uint16_t OutPortWord = ZARMO_CONTROL_PORT;
uint16_t InPortWord = ZARMO_CONTROL_PORT;
std::map<std::string, TFile> Files;
std::string Screen;
std::vector<uint8_t> Buffer(8192);

namespace {

std::string sInput;
size_t sInputPosition, sChunk;
std::vector<std::string> sHandles; // handle k names file sHandles[k]

// The file a handle was opened on, or null for a handle never given out.
TFile *FileOf(platform::THandle handle) {
  if (handle < 0 || (size_t)handle >= sHandles.size())
    return nullptr;
  return &Files[sHandles[handle]];
}

} // namespace

void Reset(const std::string &input, size_t chunk) {
  for (auto &entry : Files) {
    TFile &file = entry.second;
    file.Bytes.clear();
    file.Position = file.Reads = file.Writes = 0;
    file.Exists = file.Open = false;
    file.WriteLimit = SIZE_MAX;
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

platform::THandle Open(const std::string &name) {
  TFile &file = Files[name];
  file.Exists = file.Open = true;
  file.Position = 0;
  sHandles.push_back(name);
  return (platform::THandle)sHandles.size() - 1;
}

} // namespace fake

namespace platform {

using fake::Machine;

bool OutControlPort(uint32_t value) {
  char text[12];
  snprintf(text, sizeof text, "W%X ", value);
  Machine.Accesses += text;
  return !Machine.Refused;
}

bool InControlPort(uint32_t *value) {
  Machine.Accesses += "R ";
  if (Machine.Refused)
    return false;
  *value = Machine.PortIn;
  return true;
}

bool MarkerExists() {
  ++Machine.MarkerTests;
  return Machine.Marker;
}

uint16_t DeleteMarker() {
  if (Machine.DeleteError == 0)
    Machine.Marker = false;
  return Machine.DeleteError;
}

void WriteOut(const char *text, size_t length) {
  fake::Screen.append(text, length);
}

void Exit(int code) { throw fake::TExit{code}; }

size_t ReadInput(char *buffer, size_t capacity) {
  using namespace fake;
  size_t n = std::min({capacity, sChunk, sInput.size() - sInputPosition});
  memcpy(buffer, sInput.data() + sInputPosition, n);
  sInputPosition += n;
  return n;
}

void EchoLine(const char *, size_t) {}

void HookBreak() {}

uint16_t OpenForUpdate(const char *name, THandle *handle) {
  if (!fake::Exists(name))
    return 2;
  *handle = fake::Open(name);
  return 0;
}

uint16_t CreateFile(const char *name, THandle *handle) {
  fake::Files[name].Bytes.clear();
  *handle = fake::Open(name);
  return 0;
}

size_t ReadFile(THandle handle, void *buffer, size_t count, uint16_t *error) {
  fake::TFile *file = fake::FileOf(handle);
  if (file)
    ++file->Reads;
  *error = file && file->Open ? 0 : 6;
  if (*error)
    return 0;
  size_t n = std::min(count, file->Bytes.size() - file->Position);
  memcpy(buffer, file->Bytes.data() + file->Position, n);
  file->Position += n;
  return n;
}

size_t WriteFile(THandle handle, const void *buffer, size_t count) {
  fake::TFile *file = fake::FileOf(handle);
  if (file)
    ++file->Writes;
  if (!file || !file->Open)
    return 0;
  size_t n = std::min(count, file->WriteLimit);
  file->WriteLimit -= n;
  file->Bytes.replace(file->Position, n, (const char *)buffer, n);
  file->Position += n;
  return n;
}

uint16_t CloseFile(THandle handle) {
  fake::TFile *file = fake::FileOf(handle);
  if (!file || !file->Open)
    return 6;
  file->Open = false;
  return 0;
}

uint8_t *CopyBuffer(size_t *capacity) {
  *capacity = fake::Buffer.size();
  return fake::Buffer.data();
}

} // namespace platform
