// The whole patch run: banner, probe, questions, copies and log.
#pragma once

// Returns the exit status: 0 at a normal end, 255 when the user left at a
// prompt, else the code of the first failed file operation.
int RunPatch();
