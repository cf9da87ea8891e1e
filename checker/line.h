// The status lines are written piece by piece from formats: a label code,
// which writes its label padded to the value column, text, and a control
// character for each value, taken in turn from the arguments. A tab pads a
// line that goes on after a line end to the value column, so that a long
// value goes on under itself.
#pragma once

#include <stdint.h>

#define CRLF "\r\n"

// These are the control characters of a format and the argument each takes.
#define TEXT "\x01"    // const char *
#define DECIMAL "\x02" // uint32_t
#define HEX4 "\x03"    // uint32_t, four digits
#define HEX8 "\x04"    // uint32_t, eight digits
#define HEX2 "\x05"    // uint32_t, two digits
#define TENTHS "\x06"  // uint32_t in tenths, shown with one decimal: 550.0
#define BITS2 "\x07"   // uint32_t, two binary digits

// The label codes follow the order of line.cpp's list of their texts.
#define PROCESSOR "\x10"
#define MODE "\x11"
#define BLOCK "\x12"
#define PORT "\x13"
#define MARKER "\x14"
#define CLOCK "\x15"
#define FILES "\x16"
#define BOOT "\x17"
#define MISMATCH "\x18"
#define VERDICT "\x19"

// Writes one call's text, at most 160 characters, with one DOS write.
void Say(const char *format, ...);
