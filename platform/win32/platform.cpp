// This is the platform API on Win32, which holds the marker file's
// routines; the control port routines are in ports.S.
#include "platform/platform.h"

#include <windows.h>

#include "zarmo/shipped.h"

static const char kMarkerPath[] = ZARMO_MARKER_PATH;

namespace platform {

// A folder of that name is not a marker, so it counts as absent.
bool MarkerExists() {
  DWORD attributes = GetFileAttributesA(kMarkerPath);
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Windows error codes for a failed delete are the DOS ones (2 not found, 5
// access denied), which the window shows by name.
uint16_t DeleteMarker() {
  return DeleteFileA(kMarkerPath) ? 0 : (uint16_t)GetLastError();
}

} // namespace platform
