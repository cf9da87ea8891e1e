// A small window library in the manner of the form designer's: an
// application object, a form made from its stored design, the controls that
// the form logic works with, and the standard error box. The Win32 build
// implements it on real windows; the host tests implement the control
// operations on a fake.
#pragma once

#include <stdint.h>

#include "wintool/errors.h"

// Every control is only its window; the form logic reaches the controls it
// needs through the operations below.
class TControl {
public:
  void *Handle; // the control's window
};

class TForm : public TControl {};
class TLabel : public TControl {};
class TRadioGroup : public TControl {};
class TButton : public TControl {};

class TRadioButton : public TControl {
public:
  // A disabled button cannot be checked by the user, but can by code.
  void SetEnabled(bool enabled);
  // Checking one radio button unchecks the others of its form.
  void SetChecked(bool checked);
  bool Checked() const;
};

class TProgressBar : public TControl {
public:
  // The form keeps the setting index here, 0..8, and "Go" reads it back.
  void SetPosition(unsigned position);
  unsigned Position() const;
};

// An event handler; the error it returns is shown in the error box.
using TNotifyEvent = TError (*)();

enum class TControlKind : uint8_t {
  Label,
  RadioButton,
  RadioGroup,
  Button,
  ProgressBar
};

// One control of a stored design. Places and sizes are pixels at 96 pixels
// per inch, relative to the form's client area; a label's size fits its
// text, so its design gives none.
struct TControlDesign {
  TControl *Control;
  TControlKind Kind;
  int16_t Left, Top, Width, Height;
  const char *Caption;
  TNotifyEvent OnClick;
  bool Default;          // the button that Enter presses
  uint8_t Max, Position; // a progress bar's range 0..Max and its position
};

// The stored design of a form. Its controls are listed in creation order,
// which is their tab order and their stacking from the top.
struct TFormDesign {
  TForm *Form;
  const char *Caption;
  int16_t Left, Top, Width, Height; // outer bounds on the screen
  const char *FontName;
  uint8_t FontPoints;
  TNotifyEvent OnCreate;
  const TControlDesign *Controls;
  uint8_t ControlCount;
};

class TApplication {
public:
  // The title is shown on error boxes; ApplicationTitleOf makes it.
  char Title[260];

  // Sets up the FPU and the title from the program file's name.
  void Initialize();
  // Makes the form's window and controls from the design and runs its
  // OnCreate before the window is first shown.
  void CreateForm(const TFormDesign &design);
  // Runs the message loop until the form is closed; then the program ends.
  [[noreturn]] void Run();
  // Shows the error box: the application's title, a stop icon, OK, and the
  // error's message with a period added.
  void ShowException(TError error);
  // Shows a box of information with the application's title and OK.
  void ShowMessage(const char *text);
  // Ends the program with this exit code.
  [[noreturn]] void Terminate(int code);
};

extern TApplication Application;
