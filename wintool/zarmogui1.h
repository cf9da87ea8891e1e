// The form unit of the Windows tool: one small window with a radio button
// for each of the eight multipliers, a gauge of the setting index and "Go".
#pragma once

#include "wintool/forms.h"

class TForm1 : public TForm {
public:
  TRadioGroup RadioGroup1;
  TRadioButton RadioButton1, RadioButton2, RadioButton3, RadioButton4,
      RadioButton5, RadioButton6, RadioButton7, RadioButton8;
  TButton Button1;
  TLabel Label1, Label2, Label3, Label4, Label5, Label6, Label7, Label8;
  TProgressBar ProgressBar1;
  TLabel Label9, Label10;

  // Disables the choices above the limit argument, shows the current
  // setting and applies the initial multiplier argument.
  TError FormCreate();
  // "Go" applies the checked setting and removes the marker file.
  TError Button1Click();

private:
  TRadioButton &RadioButtonOf(unsigned index);
};

extern TForm1 Form1;
extern const TFormDesign Form1Design;
