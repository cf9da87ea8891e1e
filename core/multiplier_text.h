// This turns decimal text into the 32-bit float the console tool works
// from.
#pragma once

#include <stddef.h>

// The text is an optional sign, digits, an optional point and digits, and
// an optional exponent, with at least one digit or the point before the
// exponent. The value is worked out in extended precision, then rounded to
// float. It returns false for bad syntax or a value beyond extended range.
bool ParseMultiplierText(const char *text, size_t length, float *value);
