#include "wintool/zarmogui1.h"

#include "core/controller.h"
#include "core/settings.h"
#include "wintool/command_line.h"

TForm1 Form1;

// Radio button N belongs to the setting with index N.
TRadioButton &TForm1::RadioButtonOf(unsigned index) {
  static TRadioButton TForm1::*const kButtons[8] = {
      &TForm1::RadioButton1, &TForm1::RadioButton2, &TForm1::RadioButton3,
      &TForm1::RadioButton4, &TForm1::RadioButton5, &TForm1::RadioButton6,
      &TForm1::RadioButton7, &TForm1::RadioButton8};
  return this->*kButtons[index - 1];
}

// These are the errors that the handlers return; the window library gives
// them their wording.
static const TError kOverflow = {TErrorKind::FloatOverflow, 0};
static const TError kInvalidOperation = {TErrorKind::InvalidFloatOperation, 0};
static const TError kPrivileged = {TErrorKind::PrivilegedInstruction, 0};

TError TForm1::FormCreate() {
  float limit = 6.0f;
  if (ParamCount() >= 1) {
    TArgument text = ParamStr(1);
    TNumber number = ReadNumberArgument(text.Text, text.Length);
    if (number.Status == TNumberStatus::Overflow)
      return kOverflow;
    if (number.Status == TNumberStatus::Read)
      limit = number.Value;
  }
  // Every choice above the limit is disabled; a limit below 2 leaves none.
  for (unsigned n = 8; n >= 1; --n)
    RadioButtonOf(n).SetEnabled(limit >= MultiplierSettings[n - 1].Multiplier);

  unsigned index = 0;
  if (!MarkerPresent()) {
    const TMultiplierSetting *current = ReadCurrentSetting();
    // A refused port read ends the handler with the error that the system
    // raises for a port it does not allow.
    if (!current)
      return kPrivileged;
    index = current->Index;
  }

  // The limit does not restrict the initial multiplier, and the marker file
  // stays: this is a start-up choice, not a press of "Go".
  if (ParamCount() >= 2) {
    TArgument text = ParamStr(2);
    TNumber number = ReadNumberArgument(text.Text, text.Length);
    if (number.Status == TNumberStatus::Overflow)
      return kOverflow;
    int32_t tenths = 0;
    if (number.Status == TNumberStatus::Read) {
      TTenths product = TenthsOf(number.Value);
      if (!product.Valid)
        return kInvalidOperation;
      tenths = product.Value;
    }
    if (const TMultiplierSetting *initial = SettingByTenths(tenths)) {
      if (!ApplySetting(initial->Index))
        return kPrivileged;
      index = initial->Index;
    }
  }

  ProgressBar1.SetPosition(index);
  if (index != 0)
    RadioButtonOf(index).SetChecked(true);
  return kNoError;
}

// With no button checked nothing is applied, whatever the gauge shows: after
// a failed start-up it still holds its stored 8, the highest multiplier,
// which the user did not choose and the limit may forbid.
TError TForm1::Button1Click() {
  bool chosen = false;
  for (unsigned n = 1; n <= 8; ++n)
    if (RadioButtonOf(n).Checked()) {
      ProgressBar1.SetPosition(n);
      chosen = true;
    }
  if (!chosen)
    return kNoError;

  if (!ApplySetting(ProgressBar1.Position()))
    return kPrivileged;
  if (MarkerPresent())
    if (uint16_t code = ClearMarker())
      return {TErrorKind::InOut, code};
  return kNoError;
}

// The stored design, in creation order, which is the stacking order from the
// top and, for the controls that take the focus, the tab order: the gauge,
// whose top row the radio buttons overlap, first; the radio buttons and "Go"
// in their tab order; the labels; last RadioGroup1, whose line lies beneath
// the radio buttons and "Go". Labels fit their text.
// clang-format off
static const TControlDesign kControls[] = {
  // control            kind                       left top  w   h  caption    OnClick                              default max pos
  {&Form1.ProgressBar1, TControlKind::ProgressBar,   0, 32, 280, 16, nullptr,  nullptr,                             false, 8, 8},
  {&Form1.RadioButton1, TControlKind::RadioButton,  40, 16,  17, 17, nullptr,  nullptr,                             false, 0, 0},
  {&Form1.RadioButton2, TControlKind::RadioButton,  72, 16,  17, 17, nullptr,  nullptr,                             false, 0, 0},
  {&Form1.RadioButton3, TControlKind::RadioButton, 104, 16,  17, 17, nullptr,  nullptr,                             false, 0, 0},
  {&Form1.RadioButton4, TControlKind::RadioButton, 136, 16,  17, 17, nullptr,  nullptr,                             false, 0, 0},
  {&Form1.RadioButton5, TControlKind::RadioButton, 168, 16,  17, 17, nullptr,  nullptr,                             false, 0, 0},
  {&Form1.RadioButton6, TControlKind::RadioButton, 200, 16,  17, 17, nullptr,  nullptr,                             false, 0, 0},
  {&Form1.RadioButton7, TControlKind::RadioButton, 232, 16,  17, 17, nullptr,  nullptr,                             false, 0, 0},
  {&Form1.RadioButton8, TControlKind::RadioButton, 264, 16,  17, 17, nullptr,  nullptr,                             false, 0, 0},
  {&Form1.Button1,      TControlKind::Button,      288, 24,  33, 25, "Go",     [] { return Form1.Button1Click(); }, true,  0, 0},
  {&Form1.Label10,      TControlKind::Label,         8,  0,   0,  0, "K6+",    nullptr,                             false, 0, 0},
  {&Form1.Label1,       TControlKind::Label,        40,  0,   0,  0, "2.0",    nullptr,                             false, 0, 0},
  {&Form1.Label2,       TControlKind::Label,        73,  0,   0,  0, "3.0",    nullptr,                             false, 0, 0},
  {&Form1.Label3,       TControlKind::Label,       104,  0,   0,  0, "3.5",    nullptr,                             false, 0, 0},
  {&Form1.Label4,       TControlKind::Label,       136,  0,   0,  0, "4.0",    nullptr,                             false, 0, 0},
  {&Form1.Label5,       TControlKind::Label,       168,  0,   0,  0, "4.5",    nullptr,                             false, 0, 0},
  {&Form1.Label6,       TControlKind::Label,       200,  0,   0,  0, "5.0",    nullptr,                             false, 0, 0},
  {&Form1.Label7,       TControlKind::Label,       232,  0,   0,  0, "5.5",    nullptr,                             false, 0, 0},
  {&Form1.Label8,       TControlKind::Label,       264,  0,   0,  0, "6.0",    nullptr,                             false, 0, 0},
  {&Form1.Label9,       TControlKind::Label,         0, 16,   0,  0, "Speed :", nullptr,                            false, 0, 0},
  {&Form1.RadioGroup1,  TControlKind::RadioGroup,   40, 24, 273,  1, nullptr,  nullptr,                             false, 0, 0},
};
// clang-format on

const TFormDesign Form1Design = {
    &Form1,
    "ZarmoWin    -    Brought to you by Vesk.",
    252,
    150,
    330,
    77,
    "MS Sans Serif",
    8,
    [] { return Form1.FormCreate(); },
    kControls,
    sizeof kControls / sizeof kControls[0],
};
