// The console tool's main sequence, shared by zarmow and zarmo.
#pragma once

#include <stddef.h>

// Runs one command line and returns the exit code.
int RunConsoleTool(const char *tail, size_t length);
