// zarmowin: the application object runs the one form until it is closed.
#include "wintool/forms.h"
#include "wintool/zarmogui1.h"

// The entry point: there is no C runtime to call a main.
extern "C" [[noreturn]] void Start() {
  Application.Initialize();
  Application.CreateForm(Form1Design);
  Application.Run();
}
