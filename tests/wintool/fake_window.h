// The host's stand-ins for what the form logic works with: a machine whose
// control port and marker file the tests set up and read back, and a window
// whose controls are plain state.
#pragma once

#include <stdint.h>

#include <string>

#include "wintool/forms.h"

namespace fake {

struct TMachine {
  bool Refused = false;     // the system refuses every port access
  uint32_t PortIn = 0;      // what a read of the control port returns
  std::string Accesses;     // each attempt: "R" or "W" and the value in hex
  bool Marker = false;      // c:\zarmo000.tmp exists
  uint16_t DeleteError = 0; // the system's code for a failed delete
  int MarkerTests = 0;
};

extern TMachine Machine;

struct TControlState {
  bool Enabled = true;
  bool Checked = false;
  unsigned Position = 0;
};

// A fresh window made from the design: every control as the design sets it
// up, and nothing else.
void CreateForm(const TFormDesign &design);
TControlState &StateOf(const TControl &control);

} // namespace fake
