// zarmowin: the application object runs the one form until it is closed.
#include "core/io_base.h"
#include "wintool/forms.h"
#include "wintool/start.h"
#include "wintool/zarmogui1.h"

// The entry point: there is no C runtime to call a main. "/?" and a base
// the program refuses end it before the form is made.
extern "C" [[noreturn]] void Start() {
  Application.Initialize();
  if (UsageAsked()) {
    Application.ShowMessage(kUsageText);
    Application.Terminate(0);
  }
  TError refusal = StartRefusal();
  if (refusal.Kind != TErrorKind::None) {
    Application.ShowException(refusal);
    Application.Terminate(kLowBaseExit);
  }
  Application.CreateForm(Form1Design);
  Application.Run();
}
