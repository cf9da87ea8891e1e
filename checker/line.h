// The codes of the status lines' formats, which line.S writes: a label code
// that writes its label padded to the value column, text, LF for the
// line's end, and a code for each value, taken in turn from the arguments.
#pragma once

#define CRLF "\n" // written as CR LF

// The value codes and the argument each takes.
#define TEXT "\x01"    // const char *
#define DECIMAL "\x02" // uint32_t
#define HEX4 "\x03"    // uint32_t, four digits
#define HEX8 "\x04"    // uint32_t, eight digits
#define HEX2 "\x05"    // uint32_t, two digits
#define TENTHS "\x06"  // uint32_t in tenths, shown with one decimal: 550.0

// The label codes, in the order of line.S's list of their texts.
#define PROCESSOR "\x10"
#define MODE "\x11"
#define BLOCK "\x12"
#define PORT "\x13"
#define MARKER "\x14"
#define CLOCK "\x15"
#define FILES "\x16"
#define MISMATCH "\x17"
#define VERDICT "\x18"
