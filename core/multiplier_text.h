// Decimal text to the 32-bit float the console tool works from.
#pragma once

#include <stddef.h>

// Optional sign, digits, optional point and digits, optional exponent; at
// least one digit or the point before the exponent. Worked out in extended
// precision, then rounded to float. False for bad syntax or a value beyond
// extended range.
bool ParseMultiplierText(const char *text, size_t length, float *value);
