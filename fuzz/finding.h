// This is how a fuzz target reports a disagreement with its reference: the
// input and the difference go to stderr, and the abort makes libFuzzer keep
// the input as a finding.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Reports a finding on the input and aborts.
[[noreturn]] void Fail(const uint8_t *data, size_t size, const char *format,
                       ...) __attribute__((format(printf, 3, 4)));
