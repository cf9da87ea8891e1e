// zarmow and zarmo share the console tool's main sequence, which is here.
#pragma once

#include <stddef.h>

// Runs one command line and returns the exit code.
int RunConsoleTool(const char *tail, size_t length);
