// This is what the tools do with the multiplier, through the platform:
// write and read the control port, switch the I/O block around each access
// (standalone build), and test and delete the marker file.
#pragma once

#include <stdint.h>

#include "core/settings.h"
#include "zarmo/shipped.h"

// The build variant is 1 for the standalone zarmo, which switches the I/O
// block itself, and 0 for the tools that rely on the initializer.
#ifndef ZARMO_STANDALONE
#define ZARMO_STANDALONE 0
#endif

// 1 where the program itself owns the cache and the interrupt flag (the DOS
// tools), and so guards its port accesses; 0 where the system does.
#ifndef ZARMO_GUARDED
#define ZARMO_GUARDED 0
#endif

// This is the shipped I/O base, which the standalone build always uses
// because no initializer has told it another.
constexpr uint16_t kIoBase = ZARMO_IO_BASE;

// The control port value last written or read is kept here, so that the
// privileged steps, which take no arguments, can reach it.
extern uint16_t PortValue;

// These write PortValue to the control port, or read the port into it.
// Each returns false when the system refused the port access, or when
// zarmo finds no way to privilege level 0.
bool WriteControlPort();
bool ReadControlPort();
// Writes the control word of setting 1..8; it returns false, writing
// nothing, for an index that has no setting.
bool ApplySetting(unsigned index);
// Returns the setting the port holds (every port value decodes to one), or
// null when the access was refused or could not be made.
const TMultiplierSetting *ReadCurrentSetting();

// The first tells whether a control port word of the program lies among the
// system board's ports (core/io_base.h). The second returns the base that a
// refusal names: that of the write's word where it lies there, else that of
// the read's.
bool ControlPortOnSystemBoard();
uint16_t RefusedIoBase();

// The marker file stays from boot until the first setting is applied,
// because until the first transition the port reads as 4.5 whatever the
// board chose. These test for it and delete it.
bool MarkerPresent();
// ClearMarker returns 0, or the system's error code for a failed delete.
uint16_t ClearMarker();
