// These read the address prompt's rules directly: the token of a line,
// whether it is a well-formed hexadecimal number, the number the reader
// takes from it, and what the address loop says to it.
#pragma once

#include <stdint.h>

#include <string>

// Returns the first run of characters other than form feed, CR and space,
// cut to capacity characters.
std::string ReferenceToken(const std::string &text, size_t capacity);

// This is the reference's reading of one token.
struct TReferenceHex {
  bool Invalid;
  uint32_t Number; // what the reader took, also when invalid
};

// A well-formed text is an optional "$", "0x" or "0X", any number of zeros,
// at most eight hexadecimal digits and an optional "h" or "H". The number
// is the last eight digits of the run of digits at the right end, before
// one "h" or "H".
TReferenceHex ReferenceHex(const std::string &token);

// What one entry at the address prompt prints after it, and whether the
// loop takes it.
struct TReferenceEntry {
  std::string Messages;
  bool Accepted;
};
TReferenceEntry ReferenceEntry(const std::string &line);
