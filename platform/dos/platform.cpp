// The platform API for real-mode DOS programs.
#include "platform/platform.h"

#include "platform/dos/dos.h"

// The PSP's command tail: a length byte, the characters, a CR.
extern "C" const uint8_t PspCommandTail[];

static const char kMarkerPath[] = "c:\\zarmo000.tmp";

namespace platform {

void WriteOut(const char *text, size_t length) {
  uint16_t error;
  dos::Write(dos::kStdout, text, (uint16_t)length, &error);
}

// DOS keeps the length below 127; the mask keeps a bad one inside the PSP.
const char *CommandTail(size_t *length) {
  *length = PspCommandTail[0] & 0x7F;
  return (const char *)PspCommandTail + 1;
}

void Exit(int code) { dos::Exit((uint8_t)code); }

// Opened for update, as an existing file; the handle stays open until the
// program ends. A read-only marker therefore counts as absent.
bool MarkerExists() {
  uint16_t ax = 0x3D02;
  return !dos::Int21(&ax, 0, 0, kMarkerPath);
}

uint16_t DeleteMarker() { return dos::Delete(kMarkerPath); }

} // namespace platform
