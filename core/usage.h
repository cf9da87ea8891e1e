// DOS's convention for a program's usage text: "/?" anywhere on its command
// line, also inside a word ("zarmptch/?"), as DOS's own commands take it.
#pragma once

#include <stddef.h>

// Whether the command line of this length asks for the usage text.
bool AsksForUsage(const char *text, size_t length);
