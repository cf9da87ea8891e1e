// This is the platform API on Linux, the part the patch utility uses: POSIX
// files in the current directory, with errno turned into the DOS code a DOS
// run would give.
#include "platform/platform.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Large blocks keep the copy of a big file near the speed of cp.
static uint8_t sCopyBuffer[1 << 20];

// Maps errno to the DOS error code of the same failure, so that the
// patch utility's messages and exit status match its DOS build.
static uint16_t DosError(int error) {
  switch (error) {
  case ENOENT:
    return 2;
  case ENOTDIR:
  case ENAMETOOLONG:
  case ELOOP:
    return 3;
  case EMFILE:
  case ENFILE:
    return 4;
  case EACCES:
  case EPERM:
  case EROFS:
  case EISDIR:
  case ETXTBSY:
    return 5;
  case EBADF:
    return 6;
  case ENOMEM:
    return 8;
  case EBUSY:
  case EAGAIN:
    return 32; // sharing violation
  case ENOSPC:
  case EDQUOT:
    return 39; // disk full
  default:
    return 31; // general failure
  }
}

// A signal may cut a write short, so the rest is written until all is out
// or the screen fails; a failure is not reported, as on DOS.
void WriteOut(const char *text, size_t length) {
  while (length) {
    ssize_t n = write(STDOUT_FILENO, text, length);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;
    text += n;
    length -= (size_t)n;
  }
}

// The arguments after the program's name, each after one blank, as a DOS
// tail holds them; Linux keeps them NUL-separated in /proc/self/cmdline.
// Cut to the 127 characters of a DOS tail.
const char *CommandTail(size_t *length) {
  static char tail[128];
  *length = 0;
  int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return tail;
  ssize_t n = read(fd, tail, sizeof tail - 1);
  close(fd);
  if (n <= 0)
    return tail;
  size_t name = strnlen(tail, (size_t)n);
  for (ssize_t i = 0; i < n; ++i)
    if (tail[i] == '\0')
      tail[i] = ' ';
  *length = (size_t)n > name + 1 ? (size_t)n - name - 1 : 0;
  return tail + name;
}

// A read that a signal interrupts is tried again, so that only a real end
// or error ends the input.
size_t ReadInput(char *buffer, size_t capacity) {
  for (;;) {
    ssize_t n = read(STDIN_FILENO, buffer, capacity);
    if (n >= 0)
      return (size_t)n;
    if (errno != EINTR)
      return 0;
  }
}

// A terminal echoes what is typed; a pipe or file does not, so the screen
// then shows the line as a DOS console would.
void EchoLine(const char *text, size_t length) {
  if (!isatty(STDIN_FILENO))
    WriteOut(text, length);
}

// _exit is safe in a signal handler, where exit is not.
static void ExitOnBreak(int) { _exit(255); }

// Ctrl-C ends the run as Ctrl-Break does on DOS.
void HookBreak() {
  struct sigaction action = {};
  action.sa_handler = ExitOnBreak;
  sigaction(SIGINT, &action, nullptr);
}

// DOS's read-only attribute binds every user; without write permission
// bits a file is read-only here even for root, who could write it.
static bool ReadOnly(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 &&
         !(info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH));
}

// Opens name with flags and returns 0, or the DOS code of the failure. A
// read-only file is refused with 5, access denied, as DOS refuses it.
static uint16_t OpenWritable(const char *name, int flags, THandle *handle) {
  int fd = open(name, flags | O_CLOEXEC, 0666);
  if (fd < 0)
    return DosError(errno);
  if (ReadOnly(fd)) {
    close(fd);
    return 5;
  }
  *handle = fd;
  return 0;
}

// Opens an existing file for reading and writing.
uint16_t OpenForUpdate(const char *name, THandle *handle) {
  return OpenWritable(name, O_RDWR, handle);
}

// The file is truncated only after the read-only test, so that a refused
// file keeps its content.
uint16_t CreateFile(const char *name, THandle *handle) {
  if (uint16_t error = OpenWritable(name, O_WRONLY | O_CREAT, handle))
    return error;
  if (ftruncate(*handle, 0) != 0) {
    uint16_t error = DosError(errno);
    close(*handle);
    return error;
  }
  return 0;
}

// Reads until count bytes are in, the file ends or an error stops it, since
// a read may return fewer bytes than asked for.
size_t ReadFile(THandle handle, void *buffer, size_t count, uint16_t *error) {
  size_t done = 0;
  *error = 0;
  while (done < count) {
    ssize_t n = read(handle, (uint8_t *)buffer + done, count - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      *error = DosError(errno);
    if (n <= 0)
      break;
    done += (size_t)n;
  }
  return done;
}

// Writes until all is out; a short count tells the caller it failed.
size_t WriteFile(THandle handle, const void *buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = write(handle, (const uint8_t *)buffer + done, count - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    done += (size_t)n;
  }
  return done;
}

// Closing can fail on Linux too, for instance when a delayed write does.
uint16_t CloseFile(THandle handle) {
  return close(handle) == 0 ? 0 : DosError(errno);
}

// Hands out the static block buffer.
uint8_t *CopyBuffer(size_t *capacity) {
  *capacity = sizeof sCopyBuffer;
  return sCopyBuffer;
}

} // namespace platform
