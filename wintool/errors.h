// Errors that end one of the window's event handlers. They travel as result
// values; the window library shows them in its error box.
#pragma once

#include <stdint.h>

// The kinds follow the window library's messages, in the order of their
// texts in errors.cpp.
enum class TErrorKind : uint8_t {
  None,
  FloatOverflow,
  InvalidFloatOperation,
  PrivilegedInstruction,
  InOut, // a failed file operation, with the system's error code
  // The program's control port lies among the system board's ports; the
  // code is the base its file carries.
  LowBase,
};

// Code is the system's error code for InOut, the base for LowBase, and 0
// for every other kind.
struct TError {
  TErrorKind Kind;
  uint16_t Code;
};

constexpr TError kNoError = {TErrorKind::None, 0};

// Room for the longest text and its terminator; the others, "I/O error
// 65535." included, are shorter.
constexpr unsigned kErrorTextSize =
    sizeof "The I/O base 0000 is below 0100; nothing changed.";

// The error box's text: the error's message and the period that is always
// added.
void ErrorText(TError error, char (&text)[kErrorTextSize]);
