// Runs beside zarmowin.exe under the same Wine server and prints what a
// user would see of it, one line per window:
//   inspect form   the face of MS Sans Serif, the form, then each control
//                  in stacking order from the top: class, text, place and
//                  size in the client area, and its state
//   inspect box    the error box: its title, then each control
// Exit status 1 when the window is not there (yet).
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>

namespace {

// Prints a window's text in quotes, so that an empty or blank text shows.
void PrintText(HWND window) {
  char text[256];
  GetWindowTextA(window, text, sizeof text);
  std::printf(" \"%s\"", text);
}

// A TFormFont is a screen context with the form's font selected, MS Sans
// Serif 8 pt at 96 pixels per inch, so that text is measured as the form
// draws it.
class TFormFont {
public:
  TFormFont()
      : Screen(GetDC(nullptr)),
        Font(CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                         DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif")),
        Previous(SelectObject(Screen, Font)) {}
  ~TFormFont() {
    SelectObject(Screen, Previous);
    DeleteObject(Font);
    ReleaseDC(nullptr, Screen);
  }
  HDC Screen;

private:
  HFONT Font;
  HGDIOBJ Previous;
};

// The size of a label that fits its text.
SIZE TextSize(const char *text) {
  TFormFont font;
  SIZE size;
  GetTextExtentPoint32A(font.Screen, text, (int)std::strlen(text), &size);
  return size;
}

// The face that the system gives for MS Sans Serif: another one when the
// font is missing.
void PrintFontFace() {
  TFormFont font;
  char face[LF_FACESIZE];
  GetTextFaceA(font.Screen, sizeof face, face);
  std::printf("font \"%s\"\n", face);
}

// Prints one control's line, with its place relative to the form's client
// area, as the form's design gives it.
void PrintControl(HWND form, HWND control) {
  char kind[64];
  GetClassNameA(control, kind, sizeof kind);
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, form, (POINT *)&r, 2);
  LONG style = GetWindowLongA(control, GWL_STYLE);
  std::printf("%s", kind);
  PrintText(control);
  std::printf(" %ld %ld %ld %ld", r.left, r.top, r.right - r.left,
              r.bottom - r.top);
  std::printf(" enabled=%d", IsWindowEnabled(control) ? 1 : 0);
  std::printf(" tabstop=%d", style & WS_TABSTOP ? 1 : 0);
  if (!lstrcmpiA(kind, "Button")) {
    LONG type = style & BS_TYPEMASK;
    std::printf(" type=%s", type == BS_AUTORADIOBUTTON ? "radio"
                            : type == BS_DEFPUSHBUTTON ? "default"
                            : type == BS_PUSHBUTTON    ? "push"
                            : type == BS_GROUPBOX      ? "group"
                                                       : "other");
    if (type == BS_AUTORADIOBUTTON)
      std::printf(" checked=%d",
                  SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED);
  }
  if (!lstrcmpiA(kind, "Static")) {
    char text[256];
    GetWindowTextA(control, text, sizeof text);
    SIZE size = TextSize(text);
    std::printf(" fits=%d",
                size.cx == r.right - r.left && size.cy == r.bottom - r.top);
    std::printf(" icon=%d", (style & SS_TYPEMASK) == SS_ICON);
  }
  if (!lstrcmpiA(kind, PROGRESS_CLASSA))
    std::printf(" range=%ld..%ld position=%ld",
                (long)SendMessageA(control, PBM_GETRANGE, TRUE, 0),
                (long)SendMessageA(control, PBM_GETRANGE, FALSE, 0),
                (long)SendMessageA(control, PBM_DELTAPOS, 0, 0));
  std::printf("\n");
}

// Prints a top-level window's line, then a line for each of its controls
// in stacking order from the top.
void PrintWindow(HWND window) {
  RECT outer, client;
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  std::printf("window");
  PrintText(window);
  std::printf(" %ld %ld %ld %ld client %ld %ld visible=%d\n", outer.left,
              outer.top, outer.right - outer.left, outer.bottom - outer.top,
              origin.x, origin.y, IsWindowVisible(window) ? 1 : 0);
  for (HWND child = GetWindow(window, GW_CHILD); child;
       child = GetWindow(child, GW_HWNDNEXT))
    PrintControl(window, child);
}

} // namespace

// The argument names what to inspect; a missing or hidden window gives
// exit status 1, so that the caller can wait and ask again.
int main(int argc, char **argv) {
  if (argc != 2)
    return 2;
  HWND form = FindWindowA("TForm", nullptr);
  if (!std::strcmp(argv[1], "form")) {
    if (!form || !IsWindowVisible(form))
      return 1;
    PrintFontFace();
    PrintWindow(form);
    return 0;
  }
  HWND box = FindWindowA("#32770", nullptr);
  if (!std::strcmp(argv[1], "box")) {
    if (!box || !IsWindowVisible(box))
      return 1;
    PrintWindow(box);
    return 0;
  }
  return 2;
}
