// The platform API for real-mode DOS programs.
#include "platform/platform.h"

#include "core/cpu_guard.h"
#include "platform/dos/dos.h"

// The PSP's command tail: a length byte, the characters, a CR.
extern "C" const uint8_t PspCommandTail[];

static const char kMarkerPath[] = "c:\\zarmo000.tmp";

namespace platform {

void WriteOut(const char *text, size_t length) {
  uint16_t error;
  dos::Write(dos::kStdout, text, (uint16_t)length, &error);
}

const char *CommandTail(size_t *length) {
  size_t n = PspCommandTail[0];
  *length = n > 126 ? 126 : n;
  return (const char *)PspCommandTail + 1;
}

void Exit(int code) { dos::Exit((uint8_t)code); }

// Opened for update, as an existing file; the handle stays open until the
// program ends. A read-only marker therefore counts as absent.
bool MarkerExists() {
  uint16_t error;
  dos::Open(kMarkerPath, 2, &error);
  return error == 0;
}

uint16_t DeleteMarker() { return dos::Delete(kMarkerPath); }

// CPUID exists when the ID flag (EFLAGS bit 21) can be toggled; a 386 and
// most 486s cannot. SMSW is not privileged and shows PE set in V86 mode.
RegisterAccess ProbeRegisterAccess() {
  uint32_t before, after;
  __asm__ volatile("pushfl\n\t"
                   "popl %0\n\t"
                   "movl %0, %1\n\t"
                   "xorl $0x200000, %1\n\t"
                   "pushl %1\n\t"
                   "popfl\n\t"
                   "pushfl\n\t"
                   "popl %1\n\t"
                   "pushl %0\n\t"
                   "popfl"
                   : "=&r"(before), "=&r"(after)
                   :
                   : "cc");
  if (((before ^ after) & 0x200000) == 0)
    return RegisterAccess::NotK6;
  uint32_t eax, ebx, ecx, edx, signature, unused1, unused2, unused3;
  __asm__ volatile("cpuid" : "=a"(eax), "=b"(ebx), "=c"(ecx), "=d"(edx) : "a"(0));
  __asm__ volatile("cpuid"
                   : "=a"(signature), "=b"(unused1), "=c"(unused2), "=d"(unused3)
                   : "a"(1));
  if (!IsK6Plus(ebx, edx, ecx, signature))
    return RegisterAccess::NotK6;
  uint16_t msw;
  __asm__ volatile("smsw %0" : "=r"(msw));
  return (msw & 1) ? RegisterAccess::Virtual86 : RegisterAccess::Allowed;
}

} // namespace platform
