// The patch run shows its banner, looks for the targets, asks its
// questions, writes the patched copies and keeps a log of it all.
#pragma once

#include <stddef.h>

// Runs with the program's command line; "/?" on it shows the usage text
// alone, any other word is passed over. Returns the exit status: 0 at a
// normal end, 255 when the user left at a prompt, else the code of the
// first failed file operation.
int RunPatch(const char *tail, size_t length);
