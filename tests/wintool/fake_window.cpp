#include "tests/wintool/fake_window.h"

#include <vector>

namespace fake {

static const TFormDesign *sDesign;
static std::vector<TControlState> sStates;

// Each control's Handle points at its state, so that the control
// operations below need no look-up, and each starts as its design says.
void CreateForm(const TFormDesign &design) {
  sDesign = &design;
  // The array gets its full size before addresses are taken, since growing it later could move the
  // elements.
  sStates.assign(design.ControlCount, TControlState());
  for (int i = 0; i < design.ControlCount; ++i) {
    design.Controls[i].Control->Handle = &sStates[i];
    sStates[i].Position = design.Controls[i].Position;
  }
}

// Gives a test the state behind a control.
TControlState &StateOf(const TControl &control) {
  return *static_cast<TControlState *>(control.Handle);
}

} // namespace fake

using fake::StateOf;

// The control operations change only the recorded state, which the tests
// read back.
void TRadioButton::SetEnabled(bool enabled) {
  StateOf(*this).Enabled = enabled;
}

// Checking one radio button unchecks the others of the form, as the real
// library does.
void TRadioButton::SetChecked(bool checked) {
  // All radio buttons of the form count as one group, so checking one clears the rest.
  if (checked)
    for (int i = 0; i < fake::sDesign->ControlCount; ++i)
      if (fake::sDesign->Controls[i].Kind == TControlKind::RadioButton)
        StateOf(*fake::sDesign->Controls[i].Control).Checked = false;
  StateOf(*this).Checked = checked;
}

bool TRadioButton::Checked() const { return StateOf(*this).Checked; }

// The gauge keeps its position, which "Go" reads back.
void TProgressBar::SetPosition(unsigned position) {
  StateOf(*this).Position = position;
}

unsigned TProgressBar::Position() const { return StateOf(*this).Position; }
