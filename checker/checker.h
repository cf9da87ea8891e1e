// zarmochk writes one line per item, each under its label, and a verdict
// whose exit code README.TXT lists.
#pragma once

#include <stddef.h>

// Runs with the command tail and returns the exit code.
int RunChecker(const char *tail, size_t length);
