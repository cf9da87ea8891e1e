// The platform API on Win32: the marker file. The control port routines are
// in ports.S.
#include "platform/platform.h"

#include <windows.h>

#include "zarmo/shipped.h"

static const char kMarkerPath[] = ZARMO_MARKER_PATH;

namespace platform {

// A folder of that name is no marker.
bool MarkerExists() {
  DWORD attributes = GetFileAttributesA(kMarkerPath);
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

uint16_t DeleteMarker() {
  return DeleteFileA(kMarkerPath) ? 0 : (uint16_t)GetLastError();
}

} // namespace platform
