// zarmochk's sequence: one line per item, each under its label, and a
// verdict whose exit code README.TXT lists.
#pragma once

#include <stddef.h>

#include "core/settings.h"

// The fields of a setting that checker.S reads.
static_assert(offsetof(TMultiplierSetting, Tenths) == 6 &&
                  offsetof(TMultiplierSetting, Label) == 10,
              "checker.S reads TMultiplierSetting at these offsets");

// Runs with the command tail and returns the exit code.
int RunChecker(const char *tail, size_t length);
