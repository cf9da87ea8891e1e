// The patch run shows its banner, looks for the targets, asks its
// questions, writes the patched copies and keeps a log of it all.
#pragma once

// Returns the exit status: 0 at a normal end, 255 when the user left at a
// prompt, else the code of the first failed file operation.
int RunPatch();
