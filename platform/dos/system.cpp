// The platform API of the setup program: renames, attributes and deletes
// as DOS gives them, the boot drive, the kernel's version and the
// program's own path. The memory manager is found as every program finds
// its mode (mode.S).
#include "platform/platform.h"

#include "platform/dos/dos.h"

// The PSP's word at 2Ch: the segment of the program's environment.
extern "C" const uint16_t PspEnvironment;
// probe.S: AL = 0 on a K6-2+/K6-III+.
extern "C" uint8_t ProbeProcessor();

namespace platform {

uint16_t OpenForRead(const char *name, THandle *handle) {
  uint16_t error;
  *handle = dos::Open(name, 0, &error);
  return error;
}

uint16_t WriteAll(THandle handle, const void *buffer, uint16_t count) {
  uint16_t error;
  uint16_t written = dos::Write((uint16_t)handle, buffer, count, &error);
  return error ? error : written != count ? 39 : 0;
}

// ES is DS already: the tiny model's one segment.
uint16_t RenameFile(const char *from, const char *to) {
  uint16_t ax = 0x5600;
  bool carry;
  __asm__ volatile("int $0x21"
                   : "+a"(ax), "=@ccc"(carry)
                   : "d"(from), "D"(to)
                   : "bx", "cx", "memory");
  return carry ? ax : 0;
}

uint16_t DeleteFile(const char *name) { return dos::Delete(name); }

uint16_t GetAttributes(const char *name, uint8_t *attributes) {
  uint16_t ax = 0x4300, cx = 0;
  bool carry;
  __asm__ volatile("int $0x21"
                   : "+a"(ax), "=@ccc"(carry), "+c"(cx)
                   : "d"(name)
                   : "bx", "memory");
  *attributes = (uint8_t)cx;
  return carry ? ax : 0;
}

uint16_t SetAttributes(const char *name, uint8_t attributes) {
  uint16_t ax = 0x4301;
  return dos::Int21(&ax, 0, attributes, name) ? ax : 0;
}

// INT 21h AX=3000h: AL and AH the version, BH the OEM number.
TDosVersion DosVersion() {
  uint16_t ax = 0x3000, bx;
  __asm__ volatile("int $0x21" : "+a"(ax), "=b"(bx) : : "cx", "memory");
  return {(uint8_t)(bx >> 8), (uint8_t)ax, (uint8_t)(ax >> 8)};
}

// INT 21h AX=3305h answers from DOS 4 on, in DL.
char BootDrive() {
  if (DosVersion().Major < 4)
    return 'C';
  uint16_t ax = 0x3305, dx;
  __asm__ volatile("int $0x21" : "+a"(ax), "=d"(dx) : : "bx", "cx", "memory");
  return (char)('A' - 1 + (uint8_t)dx);
}

bool IsK6Plus() { return ProbeProcessor() == 0; }

// Reads a byte of the environment through FS, which the compiled code
// never uses, so that DS stays the program's.
static char EnvironmentByte(uint16_t offset) {
  char c;
  __asm__ volatile("movb %%fs:(%1), %0" : "=q"(c) : "b"(offset));
  return c;
}

// The environment holds strings, each ended by a NUL, then a NUL, which
// is the first byte where it holds none; from DOS 3 on the word 1 and the
// program's path follow. It is at most 32 KiB long, so that a walk over
// junk ends.
size_t ProgramFolder(char *path, size_t capacity) {
  __asm__ volatile("movw %0, %%fs" : : "r"(PspEnvironment));
  uint16_t at = 0;
  while (EnvironmentByte(at) && at < 0x8000)
    while (EnvironmentByte(at++))
      ;
  if (EnvironmentByte(at + 1) != 1 || EnvironmentByte(at + 2))
    return 0;
  size_t folder = 0;
  at += 3;
  for (size_t i = 0; i < capacity; ++i, ++at) {
    if (!(path[i] = EnvironmentByte(at)))
      return folder;
    if (path[i] == '\\')
      folder = i + 1;
  }
  return 0;
}

} // namespace platform
