// This is the platform API for real-mode DOS programs: INT 21h for files
// and the console, and an INT 23h handler of its own for Ctrl-Break.
#include "platform/platform.h"

#include "platform/dos/dos.h"
#include "zarmo/shipped.h"

// The linker script places this at the PSP's command tail, offset 80h: a
// length byte, the characters and a CR.
extern "C" const uint8_t PspCommandTail[];

static const char kMarkerPath[] = ZARMO_MARKER_PATH;

// The buffer moves several KiB per call and still leaves room to spare in
// the 64 KiB segment.
static uint8_t sCopyBuffer[8192];

namespace platform {

// AH and BX are loaded here, as the call needs no more of them.
void WriteOut(const char *text, size_t length) {
  __asm__ volatile("movb $0x40, %%ah\n\tmovw $1, %%bx\n\tint $0x21"
                   :
                   : "c"((uint16_t)length), "d"(text)
                   : "ax", "bx", "memory");
}

// DOS keeps the length below 127; the mask keeps a bad one inside the PSP.
const char *CommandTail(size_t *length) {
  *length = PspCommandTail[0] & 0x7F;
  return (const char *)PspCommandTail + 1;
}

// DOS keeps only the low byte of an exit code.
void Exit(int code) { dos::Exit((uint8_t)code); }

// The marker is opened for update, as an existing file, and the handle
// stays open until the program ends. A read-only marker therefore counts as
// absent.
bool MarkerExists() {
  uint16_t ax = 0x3D02;
  return !dos::Int21(&ax, kMarkerPath);
}

// Deletes the marker; the caller decides what a failure means.
uint16_t DeleteMarker() { return dos::Delete(kMarkerPath); }

// The console hands over a whole typed line with its CR LF and echoes it
// itself; a file behind handle 0 may give several lines at once.
size_t ReadInput(char *buffer, size_t capacity) {
  uint16_t error;
  return dos::Read(dos::kStdin, buffer, (uint16_t)capacity, &error);
}

// DOS echoes only what it reads from the console device; from a file
// ("zarmptch < ANSWERS.TXT") it echoes nothing.
void EchoLine(const char *text, size_t length) {
  const uint16_t kConsoleInput = 0x81; // a device, and the console's input
  uint16_t info;
  if (dos::DeviceInfo(dos::kStdin, &info) &&
      (info & kConsoleInput) == kConsoleInput)
    return;
  WriteOut(text, length);
}

// DOS calls INT 23h with the program's own registers and stack, and
// allows the exit call there.
__attribute__((naked)) static void ExitOnBreak() {
  __asm__ volatile("movw $0x4CFF, %ax\n\tint $0x21");
}

void HookBreak() { dos::SetVector(0x23, ExitOnBreak); }

// The file routines map straight onto INT 21h; mode 2 opens for reading
// and writing.
uint16_t OpenForUpdate(const char *name, THandle *handle) {
  uint16_t error;
  *handle = dos::Open(name, 2, &error);
  return error;
}

uint16_t CreateFile(const char *name, THandle *handle) {
  uint16_t error;
  *handle = dos::Create(name, &error);
  return error;
}

size_t ReadFile(THandle handle, void *buffer, size_t count, uint16_t *error) {
  return dos::Read((uint16_t)handle, buffer, (uint16_t)count, error);
}

size_t WriteFile(THandle handle, const void *buffer, size_t count) {
  uint16_t error;
  return dos::Write((uint16_t)handle, buffer, (uint16_t)count, &error);
}

uint16_t CloseFile(THandle handle) { return dos::Close((uint16_t)handle); }

// The buffer is static, as the DOS builds have no heap.
uint8_t *CopyBuffer(size_t *capacity) {
  *capacity = sizeof sCopyBuffer;
  return sCopyBuffer;
}

} // namespace platform
