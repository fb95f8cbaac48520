// The desktop as GNOME's Wayland session shows it to a program: no protocol
// and no D-Bus interface tells which window is in front or what it is
// called, and a program cannot bring another one to the front. All that is
// known is whether one of our own windows holds the keyboard focus.
//
// So there are two windows here: ours (kOwnWindow, while one of our windows
// has the focus) and "the window the user works in" (kOtherWindow, whenever
// none of ours has it). Quick login then finds no title to match and opens
// the record picker; when the picker closes, the desktop gives the focus
// back to the window that had it, and BringToFront only waits for that. The
// check before each key can only tell that our own window has not taken the
// focus: a move of the focus to a third window is not seen.
#pragma once

#include "platform/Desktop.h"

namespace murokey {

class GnomeDesktop final : public Desktop {
 public:
  static constexpr WindowId kOtherWindow = 1;
  static constexpr WindowId kOwnWindow = 2;

  WindowId ForegroundWindow() override { return FocusedWindow(); }
  // kOwnWindow while one of the application's windows has the focus.
  WindowId FocusedWindow() override;
  // No title can be read.
  std::string WindowTitle(WindowId) override { return {}; }
  // The desktop alone decides the focus: true for kOtherWindow, which gets
  // it back by itself once our windows let it go.
  bool BringToFront(WindowId window) override { return window == kOtherWindow; }
  // The keyboard's state cannot be read; quick login here always goes
  // through the picker, where the shortcut's keys are let go.
  bool KeysHeld(std::uint32_t) override { return false; }

  static bool IsOwnWindow(WindowId window) { return window == kOwnWindow; }
};

}  // namespace murokey
