// The small API through which the portable code sees the machine. Each
// target implements it in one place: platform/dos, platform/win32,
// platform/host, and tests/support/fake_platform for the tests. A target
// implements the part its programs use.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace platform {

// --- The processor --------------------------------------------------------

// Control port (I/O base + 8): one aligned 32-bit OUT or IN. False when the
// system refused the access (only Windows can tell).
bool OutControlPort(uint32_t value);
bool InControlPort(uint32_t *value);

// The port numbers those two routines carry in the program's file, where
// the patch utility rewrites them: the program reads them to refuse a port
// among the system board's before it makes any access. The assembly names
// them alike on every target.
extern const uint16_t OutControlPortWord __asm__("OutControlPortWord");
extern const uint16_t InControlPortWord __asm__("InControlPortWord");

// WRMSR to the power-management register 0xC0000086, EDX = 0, EAX = low.
// A privileged step: it runs only through RunPrivileged.
void WritePowerRegister(uint32_t low);

// The cache bracket of a control-port access, DOS only, for a privileged
// step. A write starts a transition, and during its stop grant the
// processor does not answer the bus's snoop cycles, so a bus master moving
// data then would hang the machine. GuardControlPort turns the caches off
// and flushes them; UnguardControlPort puts CR0 back as it was.
void GuardControlPort();
void UnguardControlPort();

// Privilege level 0, DOS only, where the privileged steps (WRMSR, moves to
// CR0, WBINVD) run: in real mode directly, under a memory manager that is
// a VCPI server in protected mode, switched to and straight back. A step
// touches no segment register and calls neither DOS nor the BIOS.
// CanRunPrivileged finds out once whether level 0 can be reached here;
// RunPrivileged runs step there with interrupts off, or returns false
// without running it. RunUninterrupted runs step with interrupts off
// where the program is.
bool CanRunPrivileged();
bool RunPrivileged(void (*step)());
void RunUninterrupted(void (*step)());

// Whether the processor has WBINVD and CR0.CD, the cache bracket's
// instructions: a 486 or later, DOS only. A 386 has neither.
bool HasCacheControl();

// Whether the power-management register may be written here: only on an
// AMD K6-2+ or K6-III+, and only where level 0 can be reached.
enum class RegisterAccess : uint8_t { Allowed, NotK6, Virtual86 };
RegisterAccess ProbeRegisterAccess();

// --- The marker file and the program -------------------------------------

// The marker file the initializer creates. The DOS test opens it for update
// and keeps it open; the Windows test asks for its attributes.
bool MarkerExists();
// 0, or the system's error code.
uint16_t DeleteMarker();

// Standard output (handle 1), unchecked: the screen is not a file of the
// run.
void WriteOut(const char *text, size_t length);

// The program's command tail, as the system passed it.
const char *CommandTail(size_t *length);

[[noreturn]] void Exit(int code);

// --- Files and the console, for the patch utility -------------------------

using THandle = int;

// Up to `capacity` bytes of console input as they come; 0 at the end of
// input.
size_t ReadInput(char *buffer, size_t capacity);
// Shows a line that was read, with its line end, where the system did not
// echo it as it was typed.
void EchoLine(const char *text, size_t length);

// From here on, Ctrl-Break (SIGINT on Linux) ends the program at once
// with exit status 255.
void HookBreak();

// File operations return 0 or a DOS error code (5 access denied, 4 no
// free handle, ...), on every target. A file without write permission
// counts as read-only, and opening it for update or creating over it is
// refused with 5.
uint16_t OpenForUpdate(const char *name, THandle *handle);
uint16_t CreateFile(const char *name, THandle *handle);
// Reads `count` bytes; fewer only at the end of the file.
size_t ReadFile(THandle handle, void *buffer, size_t count, uint16_t *error);
// Returns the bytes written: fewer than `count` when the write failed.
size_t WriteFile(THandle handle, const void *buffer, size_t count);
uint16_t CloseFile(THandle handle);

// The patch copier's block buffer; at least 2 bytes.
uint8_t *CopyBuffer(size_t *capacity);

// --- What the status tool reads, DOS only -------------------------------

// CPUID of one leaf into EAX, EBX, ECX, EDX; false, executing nothing,
// where the ID flag (EFLAGS bit 21) cannot be toggled: a 386, most 486s.
struct TCpuid {
  uint32_t Eax, Ebx, Ecx, Edx;
};
bool ReadCpuid(uint32_t leaf, TCpuid *out);

// RDMSR of the power-management register 0xC0000086: its low dword. A
// privileged step's routine, on a K6-2+/K6-III+ only.
uint32_t ReadPowerRegister();

// Time-stamp counts in a window of 11,932 counts of the timer's 1,193,182
// Hz, 10.000 ms, timed by counter 2 in mode 0 gated by port 61h; counter 0
// is left alone, port 61h put back and the speaker kept off. 0 when the
// counter does not run or the count does not fit 32 bits. Only where
// CPUID reports a time-stamp counter.
uint32_t CountCoreClocks();

} // namespace platform
