// The desktop services of quick login on X11: the global hotkey as a passive
// key grab on the root window, the window in front, its title, and bringing
// a window back to the front.
//
// The class owns one Xlib connection. The program watches Descriptor() for
// input (a QSocketNotifier) and calls ProcessPendingEvents(), which runs the
// pressed handler for every hotkey press. The connection also hears of
// keyboard layout changes (XKB new keyboard, map change): a hotkey whose
// key now sits on another keycode is grabbed again there.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "platform/Hotkey.h"
#include "x11/X11Windows.h"

typedef struct _XDisplay Display;

namespace murokey {

class X11Desktop : public Desktop, public HotkeyService {
 public:
  // Opens the display (null: $DISPLAY). Throws std::runtime_error when it
  // cannot be opened.
  explicit X11Desktop(const char* displayName = nullptr);
  ~X11Desktop() override;
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  Display* display() const { return display_; }
  // The connection's file descriptor, to watch for input.
  int Descriptor() const;
  // Reads every event waiting on the connection (also those Xlib has already
  // queued) and reports hotkey presses.
  void ProcessPendingEvents();

  // Desktop
  WindowId ForegroundWindow() override;
  // The input focus (the window under the pointer while the focus follows
  // it), walked up to its top-level window as ForegroundWindow does.
  WindowId FocusedWindow() override;
  std::string WindowTitle(WindowId window) override;
  bool BringToFront(WindowId window) override;
  // From XQueryKeymap: the keys the server holds down now.
  bool KeysHeld(std::uint32_t keysym) override;

  // HotkeyService: a passive grab of the keysym's keycode with the
  // modifiers, whatever the lock keys. Super is the modifier Super_L sets
  // (Mod4 on common layouts).
  HotkeyHandle RegisterHotkey(const KeyCombination& combination) override;
  void UnregisterHotkey(HotkeyHandle handle) override;

  // Whether a window manager that follows the EWMH conventions runs.
  bool WindowManagerRunning();

 private:
  struct Grab {
    unsigned keycode = 0;
    unsigned modifiers = 0;    // X modifier mask
    unsigned long keysym = 0;  // what it was registered for
  };
  unsigned XModifiers(KeyModifiers modifiers);
  void Ungrab(const Grab& grab);
  bool GrabKey(const Grab& grab);
  // After a layout change: every hotkey on the keycode its key has now.
  void GrabAgain();
  unsigned long TopLevelOf(unsigned long window);
  const std::vector<unsigned>& ModifierKeycodes();

  Display* display_ = nullptr;
  unsigned long root_ = 0;
  int xkbEvent_ = -1;
  std::map<HotkeyHandle, Grab> grabs_;
  HotkeyHandle lastHandle_ = 0;
  std::vector<unsigned> modifierKeycodes_;
  bool modifierKeycodesStale_ = true;
  x11::FocusTracker focus_;
};

}  // namespace murokey
