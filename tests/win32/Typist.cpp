// A person at a Windows keyboard, for tests driven from outside wine: each
// letter, digit or space read from standard input is pressed and let go as
// a keyboard's key, into whatever has the foreground; "?" answers with the
// foreground window's handle, a line of its own.

#include <windows.h>

#include <cctype>
#include <cstdio>

int main() {
  for (int c; (c = std::getchar()) != EOF;) {
    if (c == '?') {
      std::printf("%llx\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(GetForegroundWindow())));
      std::fflush(stdout);
      continue;
    }
    if (!std::isalnum(c) && c != ' ') continue;
    INPUT keys[2]{};
    for (int i = 0; i < 2; ++i) {
      keys[i].type = INPUT_KEYBOARD;
      keys[i].ki.wVk = static_cast<WORD>(std::toupper(c));
      keys[i].ki.dwFlags = i ? KEYEVENTF_KEYUP : 0;
    }
    SendInput(2, keys, sizeof(INPUT));
  }
}
