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
  // Handles on the same name share one TFile, so they share its position, and closing one closes
  // them all.
  return &Files[sHandles[handle]];
}

} // namespace

// The files are emptied rather than dropped, so that their memory serves
// the next fuzz input; the machine is left to the test.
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
  // Numbering starts again at 0, so a handle kept from before the reset would name whatever file
  // is opened next in its place.
  sHandles.clear();
}

// The helpers below are the fake's side of the file table, for tests that
// set up files and look at them afterwards.
void Place(const std::string &name, const std::string &bytes) {
  Files[name].Bytes = bytes;
  Files[name].Exists = true;
}

bool Exists(const std::string &name) {
  // Uses find, since operator[] would add an entry for each name asked about.
  auto file = Files.find(name);
  return file != Files.end() && file->second.Exists;
}

// A handle is the index of its entry, never reused, so that a stale handle
// still finds the file it was opened on.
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

// Each port access is logged as it is attempted, refused or not, so that a
// test sees the tool's order of accesses.
bool OutControlPort(uint32_t value) {
  // At most "W", eight hex digits, a space and the null: 11 of the 12 bytes.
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

// The marker tests are counted, so that a test can tell whether a handler
// stopped before it looked for the marker.
bool MarkerExists() {
  ++Machine.MarkerTests;
  return Machine.Marker;
}

// A failed delete leaves the marker in place, as a real one would.
uint16_t DeleteMarker() {
  if (Machine.DeleteError == 0)
    Machine.Marker = false;
  return Machine.DeleteError;
}

// The screen is one string that a test compares whole.
void WriteOut(const char *text, size_t length) {
  fake::Screen.append(text, length);
}

void Exit(int code) { throw fake::TExit{code}; }

// The input is served in chunks of the test's size, so that a line may
// arrive in pieces as from a keyboard or several at once as from a file.
size_t ReadInput(char *buffer, size_t capacity) {
  using namespace fake;
  // With "abcde" and chunks of 2, calls return 2, 2, 1 and then 0, the end of input.
  size_t n = std::min({capacity, sChunk, sInput.size() - sInputPosition});
  memcpy(buffer, sInput.data() + sInputPosition, n);
  sInputPosition += n;
  return n;
}

// The fake system echoes nothing and has no Ctrl-Break to hook.
void EchoLine(const char *, size_t) {}

void HookBreak() {}

// A missing file is refused with 2, file not found, as DOS refuses it.
uint16_t OpenForUpdate(const char *name, THandle *handle) {
  if (!fake::Exists(name))
    return 2;
  *handle = fake::Open(name);
  return 0;
}

// Creating always succeeds and empties the file; a test that needs a
// failure sets a write limit instead.
uint16_t CreateFile(const char *name, THandle *handle) {
  fake::Files[name].Bytes.clear();
  *handle = fake::Open(name);
  return 0;
}

// Reads and writes are counted, also on a bad handle, so that a test can
// tell how many calls a copy took. A closed or unknown handle gives 6,
// invalid handle.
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

// The write limit stands for a full disk: a write stops short at it.
size_t WriteFile(THandle handle, const void *buffer, size_t count) {
  fake::TFile *file = fake::FileOf(handle);
  if (file)
    ++file->Writes;
  if (!file || !file->Open)
    return 0;
  // A limit of 10 lets two writes of 8 store 8 and then 2 bytes; the short count is the only sign
  // of a full disk.
  size_t n = std::min(count, file->WriteLimit);
  file->WriteLimit -= n;
  // Overwrites in place and grows the file past its end: 4 bytes written at position 4 of a 6-byte
  // file leave 8.
  file->Bytes.replace(file->Position, n, (const char *)buffer, n);
  file->Position += n;
  return n;
}

// Closing twice is refused with 6, so that a double close shows.
uint16_t CloseFile(THandle handle) {
  fake::TFile *file = fake::FileOf(handle);
  if (!file || !file->Open)
    return 6;
  file->Open = false;
  return 0;
}

// The buffer's size is the test's to choose.
uint8_t *CopyBuffer(size_t *capacity) {
  *capacity = fake::Buffer.size();
  return fake::Buffer.data();
}

} // namespace platform
