// The program's command line, split into arguments, and the application
// title that the program file's name gives.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "wintool/number_argument.h"

// The command line as the system passed it; set before the form is created.
extern const char *CmdLine;

// The first characters of an argument: as many as a number is read from.
struct TArgument {
  uint8_t Length;
  char Text[kNumberTextLength];
};

// The number of arguments after the program's own name.
unsigned ParamCount();
// Argument 1 or later; empty when there is no such argument.
TArgument ParamStr(unsigned index);

// The file name without folder and extension, every letter after the first
// in lower case. title must hold as many characters as path.
void ApplicationTitleOf(const char *path, char *title);
