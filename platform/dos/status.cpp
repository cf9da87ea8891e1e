// The status tool asks more of the machine and of DOS than the other
// programs do: any port, and a move within a file it only reads.
#include "platform/platform.h"

namespace platform {

// Reads the port with one 32-bit IN.
uint32_t InPort32(uint16_t port) {
  uint32_t value;
  __asm__ volatile("inl %%dx, %%eax" : "=a"(value) : "d"(port));
  return value;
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
