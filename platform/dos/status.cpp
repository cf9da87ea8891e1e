// What the status tool asks of the machine and of DOS beyond the other
// programs: the mode, any port and files read without being changed (the
// program's folder is folder.S's).
#include "platform/dos/dos.h"
#include "platform/platform.h"

namespace platform {

uint32_t InPort32(uint16_t port) {
  uint32_t value;
  __asm__ volatile("inl %%dx, %%eax" : "=a"(value) : "d"(port));
  return value;
}

bool InVirtual86Mode() {
  uint16_t msw;
  __asm__("smsw %0" : "=r"(msw));
  return msw & 1;
}

// AL 00h and 80h: no Windows in enhanced mode.
bool InWindowsDosBox() {
  uint16_t ax = 0x1600;
  __asm__ volatile("int $0x2F" : "+a"(ax) : : "bx", "cx", "dx", "memory");
  return ax & 0x7F;
}

uint16_t FileAttributes(const char *path, uint16_t *attributes) {
  uint16_t ax = 0x4300;
  bool failed;
  __asm__ volatile("int $0x21"
                   : "+a"(ax), "=@ccc"(failed), "=c"(*attributes)
                   : "d"(path)
                   : "bx", "memory");
  return failed ? ax : 0;
}

uint16_t OpenForReading(const char *path, THandle *handle) {
  uint16_t error;
  *handle = dos::Open(path, 0, &error);
  return error;
}

uint16_t SeekFile(THandle handle, uint32_t offset) {
  uint16_t ax = 0x4200;
  return dos::Int21(&ax, (uint16_t)handle, (uint16_t)(offset >> 16),
                    (const void *)(uintptr_t)(uint16_t)offset)
             ? ax
             : 0;
}

} // namespace platform
