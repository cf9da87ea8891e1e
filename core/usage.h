// DOS's convention asks a program for its usage text with "/?" anywhere on
// its command line, also inside a word ("zarmptch/?"), as DOS's own
// commands take it.
#pragma once

#include <stddef.h>

// Tells whether the command line of this length asks for the usage text.
bool AsksForUsage(const char *text, size_t length);
