// What zarmowin does before its window is made: the usage text for "/?",
// and a refusal where its file carries a control port among the system
// board's ports, which the start-up read and "Go" would touch. Either
// ends the program once its box is closed.
#pragma once

#include "wintool/errors.h"

// The usage text of the message box that "/?" shows.
extern const char kUsageText[];

// Whether the command line asks for the usage text.
bool UsageAsked();

// kNoError, or the refusal of the base that the file carries.
TError StartRefusal();
