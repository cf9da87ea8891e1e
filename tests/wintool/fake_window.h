// This is the host's stand-in for the window the form logic works with: its
// controls are plain state. The machine is the fake platform's.
#pragma once

#include "tests/support/fake_platform.h"
#include "wintool/forms.h"

namespace fake {

struct TControlState {
  bool Enabled = true;
  bool Checked = false;
  unsigned Position = 0;
};

// A fresh window made from the design: every control as the design sets it
// up, and nothing else.
void CreateForm(const TFormDesign &design);
// Returns the state behind a control of the window.
TControlState &StateOf(const TControl &control);

} // namespace fake
