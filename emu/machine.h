// An emulated PC with an AMD K6-2+ that runs one DOS program in real mode,
// or in virtual-8086 mode under a memory manager that may be a VCPI server,
// and records every port and model-specific-register access.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "emu/config.h"
#include "emu/result.h"

namespace k6emu {

// Runs a DOS .exe or .com. commandTail is the raw tail placed at PSP:81h
// (at most 126 bytes; DOS puts a blank before the first word).
Result Run(const Config &config, const std::string &programPath,
           const std::string &commandTail);

// Loads a device driver as DOS does for a DEVICE= line in config.sys: the
// flat image at offset 0 of a paragraph, an INIT request whose text is
// DeviceText(config.DeviceForm, the driver's DOS path, arguments), a far
// call to its strategy routine and one to its interrupt routine. Each call
// must return every register, the segment registers included. Only INT 21h
// functions 01h-0Ch and 30h exist during INIT. The driver must set the done
// bit and keep no memory.
Result LoadDevice(const Config &config, const std::string &driverPath,
                  const std::string &arguments);

// One line per access, e.g. "OUT   0xFFF8 32 0x0000126A"; one made in
// protected mode adds its level, e.g. " PM0"; a transition's line ends in
// its guard, e.g. " IF=0 CD=1 flushed=1".
std::string FormatTrace(const std::vector<Access> &trace);

} // namespace k6emu
