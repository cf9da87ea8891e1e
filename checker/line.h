// The status lines, written piece by piece from formats: a label, a tab
// that pads it to the value column, text, and a control character for
// each value, taken in turn from the arguments.
#pragma once

#include <stdint.h>

#define CRLF "\r\n"

// The control characters of a format and the argument each takes.
#define TEXT "\x01"    // const char *
#define DECIMAL "\x02" // uint32_t
#define HEX4 "\x03"    // uint32_t, four digits
#define HEX8 "\x04"    // uint32_t, eight digits
#define HEX2 "\x05"    // uint32_t, two digits
#define TENTHS "\x06"  // uint32_t in tenths, shown with one decimal: 550.0

void Say(const char *format, ...);
