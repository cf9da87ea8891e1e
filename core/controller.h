// What the tools do with the multiplier, through the platform: write and
// read the control port, switch the I/O block around each access
// (standalone build), and test and delete the marker file.
#pragma once

#include <stdint.h>

#include "core/settings.h"
#include "zarmo/shipped.h"

// The build variant: 1 for the standalone zarmo, which switches the I/O
// block itself; 0 for the init-dependent tools.
#ifndef ZARMO_STANDALONE
#define ZARMO_STANDALONE 0
#endif

// 1 where the program itself owns the cache and the interrupt flag (the DOS
// tools), and so guards its port accesses; 0 where the system does.
#ifndef ZARMO_GUARDED
#define ZARMO_GUARDED 0
#endif

// The shipped I/O base; the standalone build always uses it.
constexpr uint16_t kIoBase = ZARMO_IO_BASE;

extern uint16_t PortValue;

// Each returns false when the system refused the port access, or when
// zarmo finds no way to privilege level 0.
bool WriteControlPort();
bool ReadControlPort();
// Writes the control word of setting 1..8; false, writing nothing, for an
// index that has no setting.
bool ApplySetting(unsigned index);
// The setting the port holds (every port value decodes to one), or null
// when the access was refused or could not be made.
const TMultiplierSetting *ReadCurrentSetting();

// Whether a control port word of the program lies among the system
// board's ports (core/io_base.h), and the base a refusal names: the
// write's word's where that lies there, else the read's.
bool ControlPortOnSystemBoard();
uint16_t RefusedIoBase();

bool MarkerPresent();
// 0, or the system's error code for the failed delete.
uint16_t ClearMarker();
