// The status tool asks more of the machine and of DOS than the other
// programs do: any port, the program's folder, and files read without
// being changed.
#include "platform/dos/dos.h"
#include "platform/platform.h"

// The PSP's word at 2Ch holds the segment of the program's environment.
extern "C" const uint16_t PspEnvironment;

namespace platform {

// Reads the port with one 32-bit IN.
uint32_t InPort32(uint16_t port) {
  uint32_t value;
  __asm__ volatile("inl %%dx, %%eax" : "=a"(value) : "d"(port));
  return value;
}

// Reads a byte of the environment through FS, which the compiled code
// never uses, so that DS stays the program's.
static char EnvironmentByte(uint16_t offset) {
  char c;
  __asm__ volatile("movb %%fs:(%1), %0" : "=q"(c) : "b"(offset));
  return c;
}

// The environment holds strings, each ended by a NUL, then a NUL; from
// DOS 3 on the word 1 and the program's full path follow.
size_t ProgramFolder(char *buffer, size_t capacity) {
  __asm__ volatile("movw %0, %%fs" : : "r"(PspEnvironment));
  uint16_t at = 0;
  while (EnvironmentByte(at))
    while (EnvironmentByte(at++))
      ;
  if (EnvironmentByte(at + 1) != 1)
    return 0;
  size_t length = 0, folder = 0;
  for (at += 3; length < capacity; ++at) {
    char c = EnvironmentByte(at);
    if (!c)
      return folder;
    buffer[length++] = c;
    if (c == '\\')
      folder = length;
  }
  return 0;
}

// Asks DOS for the attributes, which leaves the file as it is.
uint16_t FileAttributes(const char *path, uint16_t *attributes) {
  uint16_t ax = 0x4300;
  bool failed;
  __asm__ volatile("int $0x21"
                   : "+a"(ax), "=@ccc"(failed), "=c"(*attributes)
                   : "d"(path)
                   : "bx", "memory");
  return failed ? ax : 0;
}

// Opens the file for reading only, so that nothing can change it.
uint16_t OpenForReading(const char *path, THandle *handle) {
  uint16_t error;
  *handle = dos::Open(path, 0, &error);
  return error;
}

// Moves to the offset from the file's start (INT 21h 4200h, CX:DX), which
// DOS answers with the new position in DX:AX.
uint16_t SeekFile(THandle handle, uint32_t offset) {
  uint16_t ax = 0x4200, dx = (uint16_t)offset;
  bool failed;
  __asm__ volatile("int $0x21"
                   : "+a"(ax), "+d"(dx), "=@ccc"(failed)
                   : "b"((uint16_t)handle), "c"((uint16_t)(offset >> 16))
                   : "memory");
  return failed ? ax : 0;
}

} // namespace platform
