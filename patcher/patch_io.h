// What the patch utility needs of its system: the console, files of bytes
// and the Ctrl-Break exit. platform/dos/patch_io.cpp and
// platform/host/patch_io.cpp implement it; the rest of patcher/ is the
// same on both.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace patchio {

using THandle = int;

// Standard output, unchecked: the screen is not a file of the run.
void WriteScreen(const char *text, size_t length);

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
// free handle, ...). A file without write permission counts as read-only,
// and opening it for update or creating over it is refused with 5.
uint16_t OpenForUpdate(const char *name, THandle *handle);
uint16_t CreateFile(const char *name, THandle *handle);
// Reads `count` bytes; fewer only at the end of the file.
size_t ReadFile(THandle handle, void *buffer, size_t count, uint16_t *error);
// Returns the bytes written: fewer than `count` when the write failed.
size_t WriteFile(THandle handle, const void *buffer, size_t count);
uint16_t CloseFile(THandle handle);

// The copier's block buffer; at least 2 bytes.
uint8_t *CopyBuffer(size_t *capacity);

} // namespace patchio
