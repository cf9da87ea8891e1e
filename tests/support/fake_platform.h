// This is the platform in memory, for the unit tests and the fuzz targets: a
// machine whose control port and marker file a test sets up and reads back,
// and the patch utility's files and console. Files are byte strings, every
// read and write is counted, a write limit stands for a full disk, the
// console input is a given text served in chunks of a given size, and the
// screen is a string. The system echoes nothing, as a terminal that shows
// what is typed itself.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace fake {

struct TMachine {
  bool Refused = false;     // the system refuses every port access
  uint32_t PortIn = 0;      // what a read of the control port returns
  std::string Accesses;     // each attempt: "R" or "W" and the value in hex
  bool Marker = false;      // the marker file exists
  uint16_t DeleteError = 0; // the system's code for a failed delete
  int MarkerTests = 0;
};

extern TMachine Machine;

// platform::Exit throws this, so that a test sees the program's end.
struct TExit {
  int Code;
};

// These are the control port words of the program's file, the shipped port
// unless a test patches them; platform.h reads the same two words.
extern uint16_t OutPortWord __asm__("OutControlPortWord");
extern uint16_t InPortWord __asm__("InControlPortWord");

// A file of the current directory. Files are never dropped, only emptied,
// so that their memory is reused from one fuzz input to the next.
struct TFile {
  std::string Bytes;
  size_t Position = 0;
  bool Exists = false, Open = false;
  size_t Reads = 0, Writes = 0;
  size_t WriteLimit = SIZE_MAX; // bytes that may still be written
};

extern std::map<std::string, TFile> Files;
extern std::string Screen;
// What CopyBuffer hands out; 8192 bytes unless a test sets another size.
extern std::vector<uint8_t> Buffer;

// Removes every file, empties the screen and sets the console input.
void Reset(const std::string &input = "", size_t chunk = 128);

// Puts a file of these bytes in place.
void Place(const std::string &name, const std::string &bytes);

// True when the file exists.
bool Exists(const std::string &name);

// Opens a file for update, as OpenForUpdate does, creating it if need be.
platform::THandle Open(const std::string &name);

} // namespace fake
