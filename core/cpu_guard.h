// Recognising the processors that have the power-management register.
#pragma once

#include <stdint.h>

// ebx, edx, ecx of CPUID leaf 0 and eax of leaf 1: AuthenticAMD, family 5,
// model 12 or 13 (the K6-2+ and K6-III+; their name strings are unreliable).
bool IsK6Plus(uint32_t ebx, uint32_t edx, uint32_t ecx, uint32_t signature);
