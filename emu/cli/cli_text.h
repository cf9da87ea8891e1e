// The text of k6emu's command line and state file is read here: numbers as
// C writes them and the C escapes of a raw command tail, which a shell
// cannot pass otherwise.
#pragma once

#include <stdint.h>

#include <string>

namespace k6emu {

// A whole number as C writes it (0x.. hex, 0.. octal, else decimal), with
// no sign; false for anything else or a value beyond 64 bits.
bool ParseNumber(const std::string &text, uint64_t *value);

// Reads a decimal number such as 66.67, with no sign or exponent, since a
// clock in MHz needs neither; it is false for anything else.
bool ParseDecimal(const std::string &text, double *value);

// Reads a multiplier as "5.5", "2" or "2.0"; only kMultiplierByCode's
// values are taken, because the board's pins can choose no other, and it
// is false for anything else.
bool ParseMultiplier(const std::string &text, double *value);

// Decodes \t \r \n \0 \a \b \e and \xH or \xHH; any other escaped
// character stands for itself, and a final lone backslash too. False when
// \x has no hex digit.
bool Unescape(const std::string &text, std::string *out);

} // namespace k6emu
