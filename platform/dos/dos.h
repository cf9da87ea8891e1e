// These wrap the subset of INT 21h that the suite uses. Pointers are
// offsets in DS, which is the program's only segment.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace dos {

constexpr uint16_t kStdin = 0, kStdout = 1, kStderr = 2;

// Makes one INT 21h call with AX in and out, and returns the carry flag,
// which DOS sets on an error.
static inline bool Int21(uint16_t *ax, uint16_t bx = 0, uint16_t cx = 0,
                         const void *dx = nullptr) {
  bool carry;
  __asm__ volatile("int $0x21"
                   : "+a"(*ax), "=@ccc"(carry), "+b"(bx), "+c"(cx)
                   : "d"(dx)
                   : "memory");
  return carry;
}

// A call that takes nothing in BX and CX, which are left as they are.
static inline bool Int21(uint16_t *ax, const void *dx) {
  bool carry;
  __asm__ volatile("int $0x21"
                   : "+a"(*ax), "=@ccc"(carry)
                   : "d"(dx)
                   : "bx", "cx", "memory");
  return carry;
}

// Open, Create, Read and Write return the DOS error code in *error (0 on
// success). On an error AX holds the code, so Read and Write return 0
// bytes.
static inline uint16_t Open(const char *path, uint8_t mode, uint16_t *error) {
  uint16_t ax = 0x3D00 | mode;
  bool failed = Int21(&ax, 0, 0, path);
  *error = failed ? ax : 0;
  return ax;
}

static inline uint16_t Create(const char *path, uint16_t *error) {
  uint16_t ax = 0x3C00;
  bool failed = Int21(&ax, 0, 0, path);
  *error = failed ? ax : 0;
  return ax;
}

static inline uint16_t Read(uint16_t handle, void *buffer, uint16_t count,
                            uint16_t *error) {
  uint16_t ax = 0x3F00;
  bool failed = Int21(&ax, handle, count, buffer);
  *error = failed ? ax : 0;
  return failed ? 0 : ax;
}

static inline uint16_t Write(uint16_t handle, const void *buffer,
                             uint16_t count, uint16_t *error) {
  uint16_t ax = 0x4000;
  bool failed = Int21(&ax, handle, count, buffer);
  *error = failed ? ax : 0;
  return failed ? 0 : ax;
}

// Reads the device information word of a handle (IOCTL 4400h); false on
// failure.
static inline bool DeviceInfo(uint16_t handle, uint16_t *info) {
  uint16_t ax = 0x4400;
  bool carry;
  __asm__ volatile("int $0x21"
                   : "+a"(ax), "=@ccc"(carry), "=d"(*info)
                   : "b"(handle)
                   : "memory");
  return !carry;
}

// Close and Delete return 0, or the DOS error code.
static inline uint16_t Close(uint16_t handle) {
  uint16_t ax = 0x3E00;
  return Int21(&ax, handle) ? ax : 0;
}

static inline uint16_t Delete(const char *path) {
  uint16_t ax = 0x4100;
  return Int21(&ax, path) ? ax : 0;
}

// Sets an interrupt vector to a routine of this program (segment = DS).
static inline void SetVector(uint8_t number, void (*handler)()) {
  uint16_t ax = 0x2500 | number;
  Int21(&ax, 0, 0, (const void *)handler);
}

// Ends the program with an exit code; DOS never returns from it.
[[noreturn]] static inline void Exit(uint8_t code) {
  __asm__ volatile("int $0x21" : : "a"((uint16_t)(0x4C00 | code)));
  __builtin_unreachable();
}

} // namespace dos
