// This is the small API through which the portable code sees the machine.
// Each target implements it in one place: platform/dos, platform/win32,
// platform/host, and tests/support/fake_platform for the tests. A target
// implements the part its programs use.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace platform {

// --- The processor --------------------------------------------------------

// The control port (I/O base + 8) takes one aligned 32-bit OUT or IN. Each
// returns false when the system refused the access, which only Windows can
// tell.
bool OutControlPort(uint32_t value);
bool InControlPort(uint32_t *value);

// These are the port numbers those two routines carry in the program's
// file, where the patch utility rewrites them. The program reads them to
// refuse a port among the system board's before it makes any access. The
// assembly names them alike on every target.
extern const uint16_t OutControlPortWord __asm__("OutControlPortWord");
extern const uint16_t InControlPortWord __asm__("InControlPortWord");

// Writes the power-management register 0xC0000086 by WRMSR, with EDX = 0
// and EAX = low. WRMSR faults outside level 0, so this is a privileged step
// that runs only through RunPrivileged.
void WritePowerRegister(uint32_t low);

// These are the cache bracket of a control-port access, DOS only, for a
// privileged step. A write starts a transition, and during its stop grant
// the processor does not answer the bus's snoop cycles, so a bus master
// moving data then would hang the machine. GuardControlPort turns the caches
// off and flushes them; UnguardControlPort puts CR0 back as it was.
void GuardControlPort();
void UnguardControlPort();

// The privileged steps (WRMSR, moves to CR0, WBINVD) run at privilege level
// 0, DOS only: in real mode directly, and under a memory manager that is a
// VCPI server in protected mode, switched to and straight back. A step
// touches no segment register and calls neither DOS nor the BIOS.
// CanRunPrivileged finds out once whether level 0 can be reached here;
// RunPrivileged runs step there with interrupts off, or returns false
// without running it. RunUninterrupted runs step with interrupts off
// where the program is.
bool CanRunPrivileged();
bool RunPrivileged(void (*step)());
void RunUninterrupted(void (*step)());

// Finds out once, as CanRunPrivileged does, which mode the program runs
// in (DOS only): real mode; virtual-8086 mode under a VCPI server, under
// one that refused a switch to level 0, or under a memory manager without
// VCPI (or whose server refused its interface); or a Windows DOS box. The
// first two reach level 0. The suite tells the modes apart here alone. A
// program that never switches to level 0 (the setup program) links no
// tables for it: a server that answers is enough there, and a refused
// switch never shows, so it sees real mode, VCPI, no VCPI or Windows.
enum class Mode : uint8_t { Real = 1, Vcpi, VcpiRefused, NoVcpi, Windows };
Mode FindMode();

// Tells whether the processor has WBINVD and CR0.CD, the cache bracket's
// instructions, which a 486 or later has and a 386 has not (DOS only).
bool HasCacheControl();

// Tells whether the power-management register may be written here: only on
// an AMD K6-2+ or K6-III+, and only where level 0 can be reached. The
// refusal says which, so that the tools can tell the user what to do.
enum class RegisterAccess : uint8_t { Allowed, NotK6, Virtual86 };
RegisterAccess ProbeRegisterAccess();

// --- The marker file and the program -------------------------------------

// Tests for the marker file the initializer creates. The DOS test opens it
// for update and keeps it open; the Windows test asks for its attributes.
bool MarkerExists();
// Deletes the marker file and returns 0, or the system's error code.
uint16_t DeleteMarker();

// Writes to standard output (handle 1) unchecked, because the screen is
// not one of the files whose failure the run reports.
void WriteOut(const char *text, size_t length);

// Returns the program's command tail, as the system passed it.
const char *CommandTail(size_t *length);

// Ends the program with an exit code.
[[noreturn]] void Exit(int code);

// --- Files and the console, for the patch utility -------------------------

// A handle is the system's own number for an open file on every target.
using THandle = int;

// Reads up to `capacity` bytes of console input as they come, and returns
// 0 at the end of input.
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
// Closes a file and returns 0, or the system's error code.
uint16_t CloseFile(THandle handle);

// Returns the patch copier's block buffer, which holds at least 2 bytes so
// that a patch point always fits in a block.
uint8_t *CopyBuffer(size_t *capacity);

// --- What the status tool reads, DOS only -------------------------------

// Runs CPUID of one leaf into EAX, EBX, ECX, EDX. It returns false,
// executing nothing, where the ID flag (EFLAGS bit 21) cannot be toggled,
// because CPUID faults there: on a 386 and most 486s.
struct TCpuid {
  uint32_t Eax, Ebx, Ecx, Edx;
};
bool ReadCpuid(uint32_t leaf, TCpuid *out);

// Reads the low dword of the power-management register 0xC0000086 by
// RDMSR. It is a privileged step's routine, and only a K6-2+/K6-III+ has
// the register.
uint32_t ReadPowerRegister();

// Reads one dword from any port with a 32-bit IN.
uint32_t InPort32(uint16_t port);

// Counts time-stamp ticks in a window of 11,932 counts of the timer's
// 1,193,182 Hz, 10.000 ms, timed by counter 2 in mode 0 gated by port 61h.
// Counter 0 is left alone, because the system clock runs on it; port 61h is
// put back and the speaker kept off. It returns 0 when the counter does not
// run or the count does not fit 32 bits, and may be called only where CPUID
// reports a time-stamp counter.
uint32_t CountCoreClocks();

// Moves to a byte offset from a file's start; 0 or the system's error
// code, as the file operations above.
uint16_t SeekFile(THandle handle, uint32_t offset);

// --- The boot files, for the setup program and the status tool, DOS only

// Each returns 0 or the DOS error code: 2 no such file, 3 no such path or
// drive, 5 access denied (a rename onto a name that is taken, too).
uint16_t OpenForRead(const char *name, THandle *handle);
// Writes every byte: 0, the DOS error code, or 39 (the disk is full) for
// a short write.
uint16_t WriteAll(THandle handle, const void *buffer, uint16_t count);
uint16_t RenameFile(const char *from, const char *to);
uint16_t DeleteFile(const char *name);
// The attribute byte: bit 0 read-only, 1 hidden, 2 system, 5 archive.
uint16_t GetAttributes(const char *name, uint8_t *attributes);
uint16_t SetAttributes(const char *name, uint8_t attributes);

// The drive DOS started from, 'A' for A:; 'C' before DOS 4, which cannot
// tell.
char BootDrive();

// INT 21h AH=30h: the OEM number (FDh FreeDOS, FFh MS-DOS, 00h PC DOS) and
// the version DOS reports.
struct TDosVersion {
  uint8_t Oem, Major, Minor;
};
TDosVersion DosVersion();

// Whether the processor is an AMD K6-2+ or K6-III+, by its signature.
bool IsK6Plus();

// Copies the program's own full path, from the end of its environment, as
// DOS 3 and later give it, and returns the length of its folder, up to and
// with the last backslash: 0 where DOS gave no path or it does not fit.
size_t ProgramFolder(char *path, size_t capacity);

} // namespace platform
