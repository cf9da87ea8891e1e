// These are what zarmowin does before its window is made: it shows the
// usage text for "/?", and it refuses where its file carries a control port
// among the system board's ports, which the start-up read and "Go" would
// touch. Either ends the program once its box is closed.
#pragma once

#include "wintool/errors.h"

// This is the text of the message box that "/?" shows.
extern const char kUsageText[];

// Tells whether the command line asks for the usage text.
bool UsageAsked();

// Returns kNoError, or the refusal of the base that the file carries.
TError StartRefusal();
