#pragma once

// The keystroke driver for Windows: finds top-level windows by their titles, brings
// one to the front within the system's foreground rules, asks a program
// whether it is answering (a message round trip), types with SendInput, as
// Unicode where no real key is needed, and waits until the program has read
// the keys (a repaint it was asked for).

#include "services/KeyDriver.h"

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvanta {

namespace win32 {
struct KeyHold;

// The tick of the person's last input: as the hooks tell it (`person`),
// unless the system has counted input (`system`) more than a second after
// anything the hooks saw (`seen`). The system removes a hook that answers
// late without a word, and a person taken for idle would have keys typed
// over theirs.
DWORD personsLastInput(DWORD person, DWORD seen, DWORD system);
}  // namespace win32

class Win32KeyDriver : public KeyDriver {
 public:
  Win32KeyDriver();
  ~Win32KeyDriver() override;
  Win32KeyDriver(const Win32KeyDriver&) = delete;
  Win32KeyDriver& operator=(const Win32KeyDriver&) = delete;

  std::vector<TopLevelWindow> topLevelWindows() override;
  std::optional<std::string> titleOf(WindowId window) override;
  WindowState stateOf(WindowId window) override;
  void activate(WindowId window) override;
  void takeFocus(WindowId window) override;
  WindowId focusedWindow() override;
  bool sameProgram(WindowId window, WindowId main) override;
  bool roundTrip(WindowId window) override;
  std::vector<WindowId> windowsAppeared(WindowId main) override;
  void waitForChange(std::chrono::milliseconds limit) override;
  std::optional<std::chrono::milliseconds> sinceLastInput() override;
  // Text goes as Unicode: every character can be typed.
  std::optional<std::size_t> firstUntypeable(const std::vector<KeyAction>&) override { return std::nullopt; }
  void beginLine() override;
  void endLine() override {}
  RunOutcome typeRun(const KeyAction* keys, std::size_t count, WindowId focus, std::size_t& typed) override;
  std::string refusal() const override { return refusal_; }
  // The person's keys, held by a low-level keyboard hook that lets pass
  // only keys this driver marked as its own.
  bool holdUserKeys() override;
  std::size_t userKeysKept() override;
  void releaseUserKeys() override;

 private:
  // The hooks, started at the first need; false where they cannot be.
  bool hooked();
  std::unique_ptr<win32::KeyHold> hold_;
  // The top-level windows, and whether each was shown, when last looked at.
  std::vector<std::pair<HWND, bool>> known_;
  std::string refusal_;
  // Windows that did not paint on request when keys were sent: for them,
  // round trips alone show that the program answers.
  std::vector<HWND> unpainted_;
};

}  // namespace orvanta
