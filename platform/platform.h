// The small API that every target implements in one place: platform/dos,
// platform/win32, platform/host and the test fake. The portable code sees
// the machine only through these routines. A target implements the part its
// programs use.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace platform {

// Control port (I/O base + 8): one aligned 32-bit OUT or IN. False when the
// system refused the access (only Windows can tell).
bool OutControlPort(uint32_t value);
bool InControlPort(uint32_t *value);

// WRMSR to the power-management register 0xC0000086, EDX = 0, EAX = low.
void WritePowerRegister(uint32_t low);

// Marker file c:\zarmo000.tmp. The DOS test opens it for update and keeps
// it open; the Windows test asks for its attributes.
bool MarkerExists();
// 0, or the system's error code.
uint16_t DeleteMarker();

// Standard output (handle 1).
void WriteOut(const char *text, size_t length);

// The program's command tail, as the system passed it.
const char *CommandTail(size_t *length);

[[noreturn]] void Exit(int code);

// Whether the power-management register may be written here: only on an
// AMD K6-2+ or K6-III+, and not in virtual-8086 mode, where WRMSR traps.
enum class RegisterAccess : uint8_t { Allowed, NotK6, Virtual86 };
RegisterAccess ProbeRegisterAccess();

} // namespace platform
