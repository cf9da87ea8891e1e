// The window's reading of a number from a command-line argument.
#pragma once

#include <stddef.h>

// Only this many characters of an argument are read.
constexpr size_t kNumberTextLength = 20;

// The status tells a text that is not a number from one whose value leaves
// float range, because the window raises an error only for the second.
enum class TNumberStatus : unsigned char { Unreadable, Read, Overflow };

struct TNumber {
  TNumberStatus Status;
  float Value;
};

// Leading spaces, an optional sign, then digits, an optional point that a
// digit or the exponent letter must follow, more digits and an optional
// exponent; nothing else. Overflow when the value is beyond float range; a
// decimal power of 5120 or more gives an infinity instead, and one of -5120
// or less gives zero.
TNumber ReadNumberArgument(const char *text, size_t length);
