// These name the I/O base built into a program's file and tell the ports
// below 0100h apart, which belong to the system board: its DMA and
// interrupt controllers, its timer and its keyboard. The patch utility's
// dialogue accepts such a base, so every program that would switch the
// block on there, or use its control port, refuses before any access.
#pragma once

#include <stdint.h>

#include "zarmo/shipped.h"

// kLowestIoBase is the lowest base the programs use, and kLowBaseExit the
// exit code with which they refuse a lower one.
constexpr uint16_t kLowestIoBase = ZARMO_LOWEST_IO_BASE;
constexpr int kLowBaseExit = ZARMO_LOW_BASE_EXIT;

// Returns the base of the 16-byte block that holds a word the patch utility
// wrote: the control port (base + 8) or the register value (base + 1).
constexpr uint16_t IoBaseOf(uint16_t word) { return word & 0xFFF0; }

// Tells whether a port or register word lies among the system board's
// ports, which it does exactly when its block's base is below
// kLowestIoBase.
constexpr bool OnSystemBoard(uint16_t word) { return word < kLowestIoBase; }

// Writes the base as the four upper-case hexadecimal digits that the patch
// utility's prompt takes and the messages show, without a terminator.
void WriteIoBase(uint16_t base, char *digits);
