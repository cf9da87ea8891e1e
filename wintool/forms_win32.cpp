// The window library on Win32, using only what Windows 95 offers: the form
// is an overlapped window of the system's standard controls, and Enter
// anywhere in it presses the default button through IsDialogMessage.
#include "wintool/forms.h"

#include <windows.h>

#include <commctrl.h>

#include "wintool/command_line.h"

TApplication Application;

static const char kFormClass[] = "TForm";
// Control ids stay clear of IDOK and IDCANCEL, which IsDialogMessage sends
// for Enter and Escape when it finds no default button.
static const int kFirstControlId = 100;

// The library holds one form, so its state lives here rather than in an
// object.
static const TFormDesign *sDesign;
static HWND sForm;
static HFONT sFont;
static int sPixelsPerInch;
static int sDefaultId;

// The library keeps each control's window in its Handle, untyped, so that
// forms.h needs no Windows header and the host tests can build it.
static HWND WindowOf(const TControl &control) { return (HWND)control.Handle; }

// Design pixels at 96 pixels per inch to the screen's.
static int Scaled(int pixels) { return MulDiv(pixels, sPixelsPerInch, 96); }

// There is no C runtime, so the library counts a caption's length itself.
static int LengthOf(const char *text) {
  int length = 0;
  while (text[length])
    ++length;
  return length;
}

// The control operations are single messages to the control's window.
void TRadioButton::SetEnabled(bool enabled) {
  EnableWindow(WindowOf(*this), enabled);
}

// BM_SETCHECK, unlike a click, leaves the other radio buttons checked, so
// checking one from code unchecks them by hand.
void TRadioButton::SetChecked(bool checked) {
  if (checked)
    for (int i = 0; i < sDesign->ControlCount; ++i) {
      const TControlDesign &sibling = sDesign->Controls[i];
      if (sibling.Kind == TControlKind::RadioButton && sibling.Control != this)
        SendMessageA(WindowOf(*sibling.Control), BM_SETCHECK, BST_UNCHECKED, 0);
    }
  SendMessageA(WindowOf(*this), BM_SETCHECK,
               checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TRadioButton::Checked() const {
  return SendMessageA(WindowOf(*this), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TProgressBar::SetPosition(unsigned position) {
  SendMessageA(WindowOf(*this), PBM_SETPOS, position, 0);
}

// Windows 95's progress bar has no PBM_GETPOS; a step of zero returns the
// position without moving it.
unsigned TProgressBar::Position() const {
  return (unsigned)SendMessageA(WindowOf(*this), PBM_DELTAPOS, 0, 0);
}

// Runs an event handler and shows the error it returns, after which the
// program goes on.
static void RunHandler(TNotifyEvent handler) {
  TError error = handler();
  if (error.Kind != TErrorKind::None)
    Application.ShowException(error);
}

// The form's window procedure routes clicks to the handlers of the design,
// names the default button for IsDialogMessage, and ends the message loop
// when the window is closed.
static LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam,
                                 LPARAM lParam) {
  switch (message) {
  case WM_COMMAND: {
    int index = LOWORD(wParam) - kFirstControlId;
    if (HIWORD(wParam) == BN_CLICKED && index >= 0 &&
        index < sDesign->ControlCount && sDesign->Controls[index].OnClick)
      RunHandler(sDesign->Controls[index].OnClick);
    return 0;
  }
  case DM_GETDEFID:
    return sDefaultId ? MAKELONG(sDefaultId, DC_HASDEFID) : 0;
  case WM_DESTROY:
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Window class and style of each kind of control. The radio group, with no
// caption and no items, is only its frame.
static const char *const kClasses[] = {"STATIC", "BUTTON", "BUTTON", "BUTTON",
                                       PROGRESS_CLASSA};
static const DWORD kStyles[] = {SS_LEFT | SS_NOPREFIX,
                                BS_AUTORADIOBUTTON | WS_TABSTOP, BS_GROUPBOX,
                                BS_PUSHBUTTON | WS_TABSTOP, 0};

// Makes the window of the design's control number index. A run of controls
// of one kind is one group, so that the radio buttons uncheck one another
// and the arrow keys move among them only.
static void CreateControl(int index, HDC screen, HINSTANCE instance) {
  const TControlDesign &design = sDesign->Controls[index];
  int kind = (int)design.Kind;
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | kStyles[kind];
  if (index == 0 || sDesign->Controls[index - 1].Kind != design.Kind)
    style |= WS_GROUP;
  const char *caption = design.Caption ? design.Caption : "";
  SIZE size = {Scaled(design.Width), Scaled(design.Height)};
  if (design.Kind == TControlKind::Label)
    GetTextExtentPoint32A(screen, caption, LengthOf(caption), &size);
  int id = kFirstControlId + index;
  if (design.Default) {
    style |= BS_DEFPUSHBUTTON;
    sDefaultId = id;
  }

  HWND window =
      CreateWindowExA(0, kClasses[kind], caption, style, Scaled(design.Left),
                      Scaled(design.Top), size.cx, size.cy, sForm,
                      (HMENU)(INT_PTR)id, instance, nullptr);
  design.Control->Handle = window;
  SendMessageA(window, WM_SETFONT, (WPARAM)sFont, 0);
  if (design.Kind == TControlKind::ProgressBar) {
    SendMessageA(window, PBM_SETRANGE, 0, MAKELPARAM(0, design.Max));
    SendMessageA(window, PBM_SETPOS, design.Position, 0);
  }
}

// Sets up the floating-point unit and the application's title before any
// form exists.
void TApplication::Initialize() {
  // fninit sets extended precision, rounding to nearest and every exception
  // masked, which the number reader and the tenths rely on.
  __asm__ volatile("fninit");
  CmdLine = GetCommandLineA();
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH - 1);
  path[length] = '\0';
  ApplicationTitleOf(path, Title);
  InitCommonControls();
}

// The screen's font and resolution are taken once, while the controls are
// made, so that every control is scaled and measured alike.
void TApplication::CreateForm(const TFormDesign &design) {
  sDesign = &design;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = FormProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kFormClass;
  RegisterClassA(&windowClass);

  HDC screen = GetDC(nullptr);
  sPixelsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
  sFont = CreateFontA(-MulDiv(design.FontPoints, sPixelsPerInch, 72), 0, 0, 0,
                      FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                      DEFAULT_PITCH, design.FontName);
  HGDIOBJ previous = SelectObject(screen, sFont);
  sForm = CreateWindowExA(0, kFormClass, design.Caption, WS_OVERLAPPEDWINDOW,
                          Scaled(design.Left), Scaled(design.Top),
                          Scaled(design.Width), Scaled(design.Height), nullptr,
                          nullptr, instance, nullptr);
  design.Form->Handle = sForm;
  for (int i = 0; i < design.ControlCount; ++i)
    CreateControl(i, screen, instance);
  SelectObject(screen, previous);
  ReleaseDC(nullptr, screen);

  RunHandler(design.OnCreate);
}

// IsDialogMessage gives the form the keyboard handling of a dialog box (Tab,
// the arrow keys and Enter) though it is an ordinary window.
void TApplication::Run() {
  ShowWindow(sForm, SW_SHOWDEFAULT);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0)
    if (!IsDialogMessageA(sForm, &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  ExitProcess(0);
}

// The box belongs to the form, so that it stays in front of it.
void TApplication::ShowException(TError error) {
  char text[kErrorTextSize];
  ErrorText(error, text);
  MessageBoxA(sForm, text, Title, MB_OK | MB_ICONSTOP);
}

void TApplication::ShowMessage(const char *text) {
  MessageBoxA(sForm, text, Title, MB_OK | MB_ICONINFORMATION);
}

void TApplication::Terminate(int code) { ExitProcess(code); }
