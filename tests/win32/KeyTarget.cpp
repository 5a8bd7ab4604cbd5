// A small Win32 window that reports every key it receives, one line per key,
// to the file named by its first argument: "<window> <what>", where <what> is
// the typed text, or the key's name in angle brackets for keys that type
// nothing ("<Return>", "<Left>", "<Alt+G>"). Alt+G opens a "Go to" window, as
// map programs do, whose keys are reported as "dialog"; Escape closes it.
// Alt+L opens it too, but only a few turns of the message loop later; Alt+T
// makes it at once and shows it 300 ms later.
// The second argument, when given, is the main window's title. Once the
// window is up, an empty file named as the report with ".ready" appears.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::FILE* report = nullptr;
HWND mainWindow = nullptr;
HWND dialogWindow = nullptr;
wchar_t pendingHighSurrogate = 0;

std::string utf8(const std::wstring& text) {
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr, nullptr);
  return out;
}

void say(HWND window, const std::string& what) {
  std::fprintf(report, "%s %s\n", window == dialogWindow ? "dialog" : "main", what.c_str());
  std::fflush(report);
}

// Keys that type nothing, by name; nothing for those that type a character.
const char* keyName(WPARAM key) {
  switch (key) {
    case VK_RETURN: return "Return";
    case VK_TAB: return "Tab";
    case VK_ESCAPE: return "Escape";
    case VK_BACK: return "Backspace";
    case VK_DELETE: return "Delete";
    case VK_INSERT: return "Insert";
    case VK_HOME: return "Home";
    case VK_END: return "End";
    case VK_PRIOR: return "PageUp";
    case VK_NEXT: return "PageDown";
    case VK_UP: return "Up";
    case VK_DOWN: return "Down";
    case VK_LEFT: return "Left";
    case VK_RIGHT: return "Right";
    default: break;
  }
  if (key >= VK_F1 && key <= VK_F24) {
    static char name[8];
    std::snprintf(name, sizeof name, "F%d", static_cast<int>(key - VK_F1 + 1));
    return name;
  }
  return nullptr;
}

void showDialog() {
  ShowWindow(dialogWindow, SW_SHOW);
  SetForegroundWindow(dialogWindow);
  SetFocus(dialogWindow);
}

void openDialog(bool showLater = false) {
  if (dialogWindow) return;
  dialogWindow = CreateWindowExW(0, L"OrvantaKeyTarget", L"Go to", WS_OVERLAPPEDWINDOW, 120, 120, 300, 120, mainWindow,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
  if (showLater) {
    SetTimer(mainWindow, 1, 300, nullptr);
  } else {
    showDialog();
  }
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      const bool ctrl = GetKeyState(VK_CONTROL) < 0;
      const bool alt = GetKeyState(VK_MENU) < 0;
      if (const char* name = keyName(wParam)) {
        say(window, std::string("<") + (ctrl ? "Ctrl+" : "") + (alt ? "Alt+" : "") + name + ">");
        if (wParam == VK_ESCAPE && window == dialogWindow) DestroyWindow(window);
      } else if ((ctrl || alt) && ((wParam >= 'A' && wParam <= 'Z') || (wParam >= '0' && wParam <= '9'))) {
        say(window, std::string("<") + (ctrl ? "Ctrl+" : "") + (alt ? "Alt+" : "") + static_cast<char>(wParam) + ">");
        if (alt && wParam == 'G') openDialog();
        if (alt && wParam == 'L') PostMessageW(window, WM_APP, 3, 0);
        if (alt && wParam == 'T') openDialog(true);
      }
      return 0;
    }
    case WM_CHAR: {
      const wchar_t unit = static_cast<wchar_t>(wParam);
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        pendingHighSurrogate = unit;
        return 0;
      }
      if (unit < 0x20 || unit == 0x7F) return 0;  // reported as a named key or with Ctrl
      std::wstring text;
      if (unit >= 0xDC00 && unit <= 0xDFFF && pendingHighSurrogate) text += pendingHighSurrogate;
      pendingHighSurrogate = 0;
      text += unit;
      say(window, utf8(text));
      return 0;
    }
    case WM_TIMER:
      KillTimer(window, wParam);
      if (dialogWindow) showDialog();
      return 0;
    case WM_APP:
      if (wParam > 0) {
        PostMessageW(window, WM_APP, wParam - 1, 0);
      } else {
        openDialog();
      }
      return 0;
    case WM_SYSCHAR:
    case WM_SYSKEYUP: return 0;  // Alt with a letter: reported at the key; no beep, no menu mode
    case WM_DESTROY:
      if (window == dialogWindow) {
        dialogWindow = nullptr;  // the system hands the focus back to the owner
      } else {
        PostQuitMessage(0);
      }
      return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: key-target REPORT-FILE [TITLE]\n");
    return 2;
  }
  report = _wfopen(argv[1], L"w");
  if (!report) return 1;
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"OrvantaKeyTarget";
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  RegisterClassW(&windowClass);
  mainWindow = CreateWindowExW(0, L"OrvantaKeyTarget", argc > 2 ? argv[2] : L"Orvanta Key Target",
                               WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 400, 200, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  // A file beside the report says the window is up.
  if (std::FILE* ready = _wfopen((std::wstring(argv[1]) + L".ready").c_str(), L"w")) std::fclose(ready);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  std::fclose(report);
  return 0;
}
